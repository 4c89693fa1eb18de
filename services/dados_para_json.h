#pragma once

#include <QString>

#include <utility>

namespace ardel {

// How a value goes into the bank-slip service's JSON.
enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

// One field of the bank-slip service and where its value comes from.
class TDeDadosParaJSON final
{
public:
    // The column of our data (empty where there is none), the field of the
    // service's JSON and its kind.
    TDeDadosParaJSON(QString nomeColunaDataSet, QString nomeColunaAPI, TJSONTipoCampo tipoDoCampoJSON)
        : NomeColunaDataSet(std::move(nomeColunaDataSet)), NomeColunaAPI(std::move(nomeColunaAPI)),
          TipoDoCampoJSON(tipoDoCampoJSON)
    {
    }

    QString NomeColunaDataSet;
    QString NomeColunaAPI;
    TJSONTipoCampo TipoDoCampoJSON;
};

} // namespace ardel
