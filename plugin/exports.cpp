#include "plugin/exports.h"

#include "session/guard.h"
#include "plugin/module.h"

#include <QString>

#include <stdexcept>
#include <string>

namespace {

// What went wrong while the library was being loaded; each export reports it.
std::string *g_loadFailure = nullptr;

// At process exit the static objects of the library (registries, hooks) are
// destroyed before the unload function runs; at dlclose after it. Their
// last one to go says which case this is.
bool g_staticsGone = false;
struct StaticsSentinel
{
    ~StaticsSentinel() { g_staticsGone = true; }
} g_staticsSentinel;

// No exception may cross into the host: it goes the way of every other
// failure of the module and the caller sees a non-zero result.
template <class F>
std::int32_t boundary(F &&f) noexcept
{
    try {
        if (g_loadFailure)
            throw std::runtime_error(*g_loadFailure);
        f();
        return 0;
    } catch (const ardel::SilentAbort &) {
        return 1;
    } catch (...) {
        ardel::handleException(nullptr, std::current_exception());
        return 1;
    }
}

__attribute__((constructor)) void onLibraryLoad()
{
    try {
        ardel::plugin::loadModule();
    } catch (const std::exception &e) {
        g_loadFailure = new std::string(e.what());
    } catch (...) {
        g_loadFailure = new std::string("Falha ao carregar o módulo.");
    }
}

__attribute__((destructor)) void onLibraryUnload()
{
    // The process is ending without unloading us: our Qt objects went with
    // the host's QApplication, the rest goes with the process.
    if (g_staticsGone)
        return;
    try {
        ardel::plugin::unloadModule();
    } catch (...) {
    }
    delete g_loadFailure;
    g_loadFailure = nullptr;
}

} // namespace

extern "C" {

std::int32_t ARDEL_CALL DBSync(std::int32_t, pg_conn *handle, std::int32_t)
{
    return boundary([&] { ardel::plugin::DBSync(handle); });
}

std::int32_t ARDEL_CALL Ex_F_RDemonstrativoResultadoVendaFaturamento(std::int32_t, std::uint8_t modal)
{
    return boundary([&] { ardel::plugin::Ex_F_RDemonstrativoResultadoVendaFaturamento(modal != 0); });
}

std::int32_t ARDEL_CALL LibExit()
{
    return boundary([] { ardel::plugin::LibExit(); });
}
}
