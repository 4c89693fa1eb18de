#pragma once

// The plug-in's boundary: the only three names the library exports.
//
// Call order for the host: load the library (the module creates its shared
// windows and data module; the host must have created its QApplication
// first, or the module makes its own); write the connection parameters into
// ardel.ardel_session on its session, one row per parameter named
// "*BDE*<NAME>" with c_value and an ascending n_value; DBSync with its open
// PGconn*; the report as often as asked; LibExit; unload. Nothing may be
// called after LibExit.
//
// Out of order: after LibExit every export (LibExit again included) does
// nothing but report the failure below; LibExit called from inside another
// export (a modal report's event loop) is refused the same way. A host that
// ends without LibExit or without unloading the library is fine too: the
// module's windows go when the host's QApplication is destroyed.
//
// Failures: no C++ exception ever leaves these functions. A failure is shown
// to the user by the module's own error handling (the error window once
// DBSync has installed it, a plain error box before), the module's state is
// what it was when the failure happened, and the function returns a non-zero
// value. The value travels in the return register only, so a host that
// declares these functions as returning nothing stays binary compatible and
// simply does not see it. 0 means success.

#include <cstdint>

struct pg_conn;

#if defined(__i386__)
// The ERP's toolchain passes the first three arguments in EAX, EDX and ECX
// and leaves the stack alone; regparm(3) is GCC's name for that convention.
#define ARDEL_CALL __attribute__((regparm(3)))
#else
// x86-64 already passes arguments in registers (rdi, rsi, rdx): the platform's
// own convention is what a host there uses.
#define ARDEL_CALL
#endif

#define ARDEL_EXPORT __attribute__((visibility("default")))

extern "C" {

// The first and third arguments are ignored. handle is the host's open
// connection (null: the module opens its own with the parameter list just read
// and closes it again).
ARDEL_EXPORT std::int32_t ARDEL_CALL DBSync(std::int32_t ignored1, pg_conn *handle, std::int32_t ignored2);

// Shows a new sales result statement window; modal != 0 blocks until it is
// closed. The first argument is ignored.
ARDEL_EXPORT std::int32_t ARDEL_CALL Ex_F_RDemonstrativoResultadoVendaFaturamento(std::int32_t ignored,
                                                                                 std::uint8_t modal);

// Closes the report windows still open without blocking, destroys the
// module's shared windows and data module and removes its web-service
// definitions.
ARDEL_EXPORT std::int32_t ARDEL_CALL LibExit();
}

// Types the host uses with dlsym (the calling convention included).
using DBSyncFn = decltype(&DBSync);
using ExReportFn = decltype(&Ex_F_RDemonstrativoResultadoVendaFaturamento);
using LibExitFn = decltype(&LibExit);
