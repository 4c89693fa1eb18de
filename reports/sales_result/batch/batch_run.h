#pragma once

// The sales result statement run from the command line (scheduled jobs):
// the form's whole filter set as options, the form's checks with its
// messages, and the chosen variant written as PDF, workbook or CSV.
//
// Exit codes: 0 written, 1 no data, 2 invalid filters (a message the form
// would show, or a bad option), 3 database error, 4 the output file could
// not be written (the previous file left as it was). Messages and progress
// go to the error stream. The file is replaced only by a complete one (see
// printing/export/safe_output.h); --out - writes the CSV to standard output.
// SIGTERM, SIGINT and SIGHUP end the run with 128 + the signal, no file
// written.

#include "reports/sales_result/form_state.h"

#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

namespace ardel::batch {

enum ExitCode : int { Written = 0, NoData = 1, InvalidFilters = 2, DatabaseError = 3, OutputError = 4 };

enum class Format { Pdf, Xlsx, Csv };

// What the command line asked for, as the user would type it into the form.
struct Request
{
    int variant = 1;             // rdgTipoRel: analitico 0, sintetico 1, cliente 2, resumo 3
    QString from, to;            // dd/mm/yyyy; empty when not given (the form's empty date)
    std::optional<QStringList> companies; // not given: the session's current company, as the form shows it
    double agent = 0, headOffice = 0, client = 0, order = 0, product = 0, warehouse = 0, region = 0,
           orderCategory = 0, clientType = 0;
    QStringList productLines, priceTables;
    bool returnReasons = true;   // ckbQuebraMotivoDevolucao
    bool showPriceTable = false; // CkBExibiTabelaPreco
    int saleKinds = 0;           // rdjVendas: sales 0, transfers 1, both 2

    // Currency: filter by one (the national one when neither is given) or
    // convert to one at the day's quotation or at a value.
    std::optional<double> currencyFilter;
    std::optional<double> convertTo;
    QString quotationDate;       // with convertTo; empty: the server's date, as the form
    std::optional<double> quotationValue;

    Format format = Format::Pdf;
    QString out;
    double sessionCompany = 1;   // the session's current company (DEFAULT COMPANY)
    int language = 1;            // the module's language, as the host's LANGUAGE: how numbers print
    bool quiet = false;          // no progress lines
    bool summary = false;        // the file, its layout and its pages or rows on standard output
    int fetchRows = 1000;        // rows per block read from a streamed result
    QString reportServer;        // where the statements run; empty: the data module's choice
    bool charts = false;         // a chart sheet in the workbook, a chart page after the PDF
};

// Reads the arguments (the program name first, as main gets them). A bad
// or missing option gives nullopt and the reason in error; --help gives
// nullopt, help set and no error.
std::optional<Request> parseCommandLine(const QStringList &arguments, QString &error, bool &help);
QString usage();

// The form's state after the request was typed into the panel and every
// field was left: the leave checks run in tab order and fill what the form
// keeps beside its controls. Needs the "Data_Base" connection. A check's
// box stops with Stop (InvalidFilters); database errors propagate.
struct Stop
{
    int code;
    QString message;
};
sales_result::FormState formState(const Request &request);

// The whole run on the "Data_Base" connection: checks, queries, output.
// Returns the exit code; messages and progress go to err.
int run(const Request &request, QTextStream &err);

} // namespace ardel::batch
