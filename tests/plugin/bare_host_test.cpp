// A host without a Qt application of its own: the module makes one when it
// loads and takes it away again when it is unloaded.

#include "plugin/exports.h"
#include "tests/support/scratchdb.h"

#include <QApplication>
#include <QTest>

#include <dlfcn.h>
#include <libpq-fe.h>

class BareHostTest : public QObject
{
    Q_OBJECT

private slots:
    void moduleBringsItsOwnApplication();
};

void BareHostTest::moduleBringsItsOwnApplication()
{
    QVERIFY(!QCoreApplication::instance());
    testsupport::ScratchDb db;
    PGconn *conn = db.connect();

    const QByteArray path = qgetenv("ARDEL_BINARY_DIR") + "/plugin/libardel_rdemonstrativo.so";
    void *lib = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(lib, dlerror());
    QVERIFY(qobject_cast<QApplication *>(QCoreApplication::instance()));

    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(lib, "DBSync"));
    auto report = reinterpret_cast<ExReportFn>(dlsym(lib, "Ex_F_RDemonstrativoResultadoVendaFaturamento"));
    auto libExit = reinterpret_cast<LibExitFn>(dlsym(lib, "LibExit"));
    QVERIFY(dbSync && report && libExit);

    QCOMPARE(dbSync(0, conn, 0), 0);
    QCOMPARE(report(0, 0), 0); // without blocking: returns at once
    QCOMPARE(libExit(), 0);
    QCOMPARE(dlclose(lib), 0);
    QVERIFY(!QCoreApplication::instance());

    // The host's own connection survived the module.
    QCOMPARE(PQstatus(conn), CONNECTION_OK);
    PGresult *r = PQexec(conn, "select 1");
    QCOMPARE(PQresultStatus(r), PGRES_TUPLES_OK);
    PQclear(r);
    PQfinish(conn);
}

QTEST_APPLESS_MAIN(BareHostTest)
#include "bare_host_test.moc"
