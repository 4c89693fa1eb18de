// ardel_resultado_vendas: the sales result statement of a period written to
// a PDF, workbook or CSV file from the command line (cron jobs). See
// batch_run.h for the exit codes and --help for the options.

#include "reports/sales_result/batch/batch_run.h"
#include "printing/export/safe_output.h"

#include "session/datamodule.h"
#include "session/db/dberror.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// Qt's own notes (no runtime folder, font fallbacks) are not the job's
// business: stderr carries the run's messages only.
void qtMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything can be written: a stopped run leaves no temporary file.
    ardel::SafeOutput::installSignalHandlers();
    qInstallMessageHandler(qtMessages);
    // Scheduled jobs have no display: pages are drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ardel_resultado_vendas"));
    QTextStream err(stderr), out(stdout);

    QString error;
    bool help = false;
    const std::optional<ardel::batch::Request> request =
        ardel::batch::parseCommandLine(QCoreApplication::arguments(), error, help);
    if (help) {
        out << ardel::batch::usage();
        return ardel::batch::Written;
    }
    if (!request) {
        err << "ardel_resultado_vendas: " << error << "\n\n" << ardel::batch::usage();
        return ardel::batch::InvalidFilters;
    }

    // The shared data module: its connection opens by itself from the libpq
    // environment and sets the role, the date style and the company up.
    ardel::TDataModule_Library dataModule;
    QStringList params = dataModule.Database1.params();
    for (QString &line : params)
        if (line.startsWith(QLatin1String("DEFAULT COMPANY="), Qt::CaseInsensitive))
            line = QStringLiteral("DEFAULT COMPANY=") + QString::number(request->sessionCompany, 'f', 0);
    dataModule.Database1.setParams(params);
    if (!request->reportServer.isEmpty())
        dataModule.setReportServer(request->reportServer);
    try {
        dataModule.Database1.open();
    } catch (const ardel::db::DbError &e) {
        err << "Erro no banco de dados: " << e.message() << '\n';
        return ardel::batch::DatabaseError;
    }
    return ardel::batch::run(*request, err);
}
