/*
 * Exercises the TF_Erro window on a scratch database: its layout, the ways to close it, and what
 * remains when a step inside Translate fails. Session registers a libpq handle as "Data_Base",
 * while ModalWatcher records modal windows and answers them so that blocking calls can return. The
 * failure tests throw inside guarded, whose exception hook calls Translate, and expect the
 * original message in the default error box when Translate itself fails. Both hooks are global and
 * are cleared after each test.
 */
#include "errors/error_form.h"
#include "session/guard.h"
#include "errors/inconsistency_form.h"
#include "tests/support/scratchdb.h"
#include "session/db/connection.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <libpq-fe.h>

#include <functional>
#include <memory>

using namespace ardel;

namespace {

// The module's connection on a private database.
struct Session
{
    // The order of the members matters: they are destroyed in reverse, so conn goes before
    // PQfinish closes the handle it adopted, and the scratch database goes last.
    testsupport::ScratchDb db;
    std::unique_ptr<pg_conn, void (*)(pg_conn *)> handle{db.connect(), [](pg_conn *c) { PQfinish(c); }};
    db::Connection conn{QStringLiteral("Data_Base")};
    Session() { conn.adopt(handle.get()); }
    std::string scalar(const char *sql)
    {
        PGresult *r = PQexec(handle.get(), sql);
        // A failed query or an empty result gives "?", which matches no expected count, so the
        // comparison fails instead of reading a row that is not there.
        std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) ? PQgetvalue(r, 0, 0) : "?";
        PQclear(r);
        return v;
    }
};

// Runs fn on each modal window as it appears (nested loops included).
class ModalWatcher : public QObject
{
public:
    explicit ModalWatcher(std::function<void(QWidget *)> fn)
        : m_fn(std::move(fn))
    {
        // The code under test blocks in a nested event loop while its window is open. Timers still
        // fire in that loop, which is what gives fn its turn.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            // The timer finds the same window again on later ticks, and m_last keeps fn from
            // running twice on it. It is cleared once no modal window is left, so a window that
            // opens again counts as new.
            if (w && w != m_last) {
                m_last = w;
                seen << w->objectName();
                m_fn(w);
            } else if (!w) {
                m_last = nullptr;
            }
        });
        m_timer.start(10);
    }
    QStringList seen;

private:
    std::function<void(QWidget *)> m_fn;
    QTimer m_timer;
    // Turns null when the window is destroyed, so a later window at the same address is not
    // mistaken for the old one.
    QPointer<QWidget> m_last;
};

// A dialog without SpeedButton1 is rejected instead, so that an unexpected one does not leave the
// test waiting.
void pressOk(QWidget *w)
{
    if (auto *ok = w->findChild<QToolButton *>(QStringLiteral("SpeedButton1")))
        QTest::mouseClick(ok, Qt::LeftButton);
    else if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
}

} // namespace

class ErrorFormTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function. The hooks capture locals such as f and boxes by
    // reference, and those no longer exist once the test has ended.
    void cleanup()
    {
        setExceptionHook({});
        setDefaultErrorBox({});
    }

    void window();
    void closesWithOkAndEnter_data();
    void closesWithOkAndEnter();
    void nullTranslationKeepsRawText();
    void failingTranslationFallsBackToRawText();
    void failingRecordingSkipsReset();
    void failingListStillResets();
};

void ErrorFormTest::window()
{
    // No Session here: the form must be able to come up without a database connection.
    TF_Erro f;
    QCOMPARE(f.windowTitle(), QStringLiteral("Mensagem"));
    QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.size(), QSize(479, 208));
    QCOMPARE(f.SpeedButton1->geometry(), QRect(270, 169, 100, 25));
    QCOMPARE(f.Memo1->geometry(), QRect(159, 71, 305, 90));
    QVERIFY(f.Memo1->isReadOnly());
    QCOMPARE(f.Copiarinformaestcnicas1->text(), QStringLiteral("Copiar informações técnicas"));
    QCOMPARE(f.Fechar1->text(), QStringLiteral("Fechar"));
    QVERIFY(!f.Image1->pixmap().isNull() && !f.Image2->pixmap().isNull());
}

// The numbers select the branch taken in closesWithOkAndEnter.
void ErrorFormTest::closesWithOkAndEnter_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("OK button") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("Fechar in the menu") << 2;
}

void ErrorFormTest::closesWithOkAndEnter()
{
    QFETCH(int, how);
    Session s;
    TF_Erro f;
    ModalWatcher watch([&](QWidget *w) {
        // Delayed until the watcher's callback has returned, and dropped if the window is
        // destroyed first, as w is the context object.
        QTimer::singleShot(0, w, [w, how, &f] {
            // The Enter key goes to the widget that has the focus, as a real key press would, and
            // to the window only when none has it.
            if (how == 0)
                QTest::mouseClick(f.SpeedButton1, Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Return);
            else
                f.Fechar1->trigger();
        });
    });
    // 99 is not QDialog::Accepted, so the result check below tells a timeout from a proper close.
    QTimer::singleShot(5000, &f, [&f] { f.done(99); }); // fails instead of hanging
    // Returns only after the window closes. The user must see the text without its "ERROR:
    // ARDEL-20009: " prefix, while sMensagemTecnica keeps the whole of it.
    f.Translate(nullptr, std::runtime_error("ERROR:  ARDEL-20009: Saldo insuficiente"));
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(f.Memo1->toPlainText(), QStringLiteral("Saldo insuficiente"));
    QCOMPARE(f.sMensagemTecnica, QStringLiteral("ERROR:  ARDEL-20009: Saldo insuficiente"));
}

void ErrorFormTest::nullTranslationKeepsRawText()
{
    Session s;
    // A translation that succeeds but returns null is not a failure: the window still opens, with
    // an empty memo, and the raw "R" is found only in the copied technical part.
    s.db.exec("create or replace function pkg_erro.mensagem_erro(p_mensagem text) returns text language sql as 'select null::text'");
    TF_Erro f;
    ModalWatcher watch(pressOk);
    f.Translate(nullptr, std::runtime_error("R"));
    QCOMPARE(f.Memo1->toPlainText(), QString());
    f.Copiarinformaestcnicas1Click();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("****** Mensagem Exibida ******\n\n\n****** Mensagem Técnica ******\nR\n"));
}

void ErrorFormTest::failingTranslationFallsBackToRawText()
{
    Session s;
    // Without the function the translation query fails, so Translate throws from within the hook.
    s.db.exec("drop function pkg_erro.mensagem_erro(text)");
    TF_Erro f;
    QStringList boxes;
    setDefaultErrorBox([&](const char *m) { boxes << QString::fromUtf8(m); });
    setExceptionHook([&](QObject *sender, const std::exception &e) { f.Translate(sender, e); });
    ModalWatcher watch(pressOk);
    guarded(nullptr, [] { throw std::runtime_error("conexão perdida"); });
    // One entry only, holding the message first thrown and not the database error that followed
    // it.
    QCOMPARE(boxes, QStringList{"conexão perdida"});
    QVERIFY(watch.seen.isEmpty()); // the error window never showed
}

void ErrorFormTest::failingRecordingSkipsReset()
{
    Session s;
    // Rows of this session only: write them on the module's own connection.
    PQclear(PQexec(s.handle.get(), "insert into ardel_fis.inconsistencia_pendente (codigo_empresa, chave) values (1, 1)"));
    // Makes the recording step fail; its own text, "lote travado", must not reach the box.
    s.db.exec("create or replace procedure pkg_inconsistencia_contabil.grava_inconsistencia() language plpgsql "
              "as $$begin raise exception 'lote travado'; end$$");
    TF_Erro f;
    QStringList boxes;
    setDefaultErrorBox([&](const char *m) { boxes << QString::fromUtf8(m); });
    setExceptionHook([&](QObject *sender, const std::exception &e) { f.Translate(sender, e); });
    ModalWatcher watch(pressOk);
    guarded(nullptr, [] { throw std::runtime_error("ORA-20001: CTB_ONLINE"); });
    QCOMPARE(boxes, QStringList{"ORA-20001: CTB_ONLINE"});
    QVERIFY(watch.seen.isEmpty());
    // No reset: the pending row is still there.
    QCOMPARE(s.scalar("select count(*) from ardel_fis.inconsistencia_pendente"), std::string("1"));
    // The flag is static and outlives the form, so it must be down again even after a failure.
    QVERIFY(!TF_Erro::F_ProcessarContabilizacaoInconsistencia);
}

void ErrorFormTest::failingListStillResets()
{
    Session s;
    // Company 1 is set on purpose: NomeDaEmpresa runs no query for 0, so the dropped table would
    // go unnoticed.
    PQclear(PQexec(s.handle.get(),
                   "insert into ardel_fis.inconsistencia_pendente (codigo_empresa, chave, descricao_erro) "
                   "values (1, 1, 'sem conta'); call pkg_ardel.set_empresa(1)"));
    // The list's creation reads the company's name; without the table it fails.
    s.db.exec("drop table ardel_fis.empresa cascade");
    TF_Erro f;
    QStringList boxes;
    setDefaultErrorBox([&](const char *m) { boxes << QString::fromUtf8(m); });
    setExceptionHook([&](QObject *sender, const std::exception &e) { f.Translate(sender, e); });
    ModalWatcher watch(pressOk);
    guarded(nullptr, [] { throw std::runtime_error("CTB_ONLINE"); });
    QCOMPARE(boxes, QStringList{"CTB_ONLINE"});
    QVERIFY(watch.seen.isEmpty());
    // Recording works in this test and only the list fails, so both tables must end up empty,
    // unlike in the test above.
    QCOMPARE(s.scalar("select count(*) from ardel_fis.inconsistencia_contabilizacao"), std::string("0"));
    QCOMPARE(s.scalar("select count(*) from ardel_fis.inconsistencia_pendente"), std::string("0"));
    QVERIFY(!TF_Erro::F_ProcessarContabilizacaoInconsistencia);
}

// Supplies the QApplication that widgets need; the moc include is required because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(ErrorFormTest)
#include "error_form_test.moc"
