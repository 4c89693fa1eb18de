#include "forms/pesquisa_comum.h"

#include <stdexcept>

namespace ardel::pesquisa {

QStringList operadores5()
{
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

QStringList operadores2()
{
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

QString maiusculas(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return r;
}

QString minusculas(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() - u'A' + u'a');
    return r;
}

QString identificador(const QString &nome)
{
    QString r = nome;
    r.replace(u'"', QStringLiteral("\"\""));
    return u'"' + r + u'"';
}

QString escapaLike(const QString &valor)
{
    QString r;
    r.reserve(valor.size() + 4);
    for (QChar c : valor) {
        if (c == u'\\' || c == u'%' || c == u'_')
            r += u'\\';
        r += c;
    }
    return r;
}

static bool ehLike(const QString &operador)
{
    return operador == u"Contendo" || operador == u"Iniciado" || operador == u"Finalizado";
}

QString predicado(const QString &operador)
{
    const QString param = u':' + QLatin1String(ParametroValor);
    if (ehLike(operador))
        return QStringLiteral("LIKE ") + param;
    static const QStringList comparacoes = {QStringLiteral("="),  QStringLiteral("<"),
                                            QStringLiteral("<="), QStringLiteral(">"),
                                            QStringLiteral(">="), QStringLiteral("<>")};
    if (comparacoes.contains(operador))
        return operador + u' ' + param;
    throw std::invalid_argument("Operador de pesquisa desconhecido");
}

QString valorPredicado(const QString &operador, const QString &valor)
{
    const QString v = valor.trimmed();
    if (operador == u"Contendo")
        return u'%' + escapaLike(v) + u'%';
    if (operador == u"Iniciado")
        return escapaLike(v) + u'%';
    if (operador == u"Finalizado")
        return u'%' + escapaLike(v);
    return v;
}

QString expressaoColuna(const QString &coluna, Caixa caixa, const QString &operador)
{
    const QString id = identificador(coluna);
    switch (caixa) {
    case Caixa::Maiuscula:
        return QStringLiteral("Upper(CAST(%1 AS text))").arg(id);
    case Caixa::Minuscula:
        return QStringLiteral("Lower(CAST(%1 AS text))").arg(id);
    case Caixa::Identico:
        break;
    }
    // Bare column for the ordinary comparisons: the server converts the value
    // to the column's type.
    return ehLike(operador) ? QStringLiteral("CAST(%1 AS text)").arg(id) : id;
}

QString valorCaixa(const QString &valor, Caixa caixa)
{
    switch (caixa) {
    case Caixa::Maiuscula:
        return maiusculas(valor);
    case Caixa::Minuscula:
        return minusculas(valor);
    case Caixa::Identico:
        break;
    }
    return valor;
}

int ultimaLinha(const QStringList &linhas, const QString &marcador)
{
    for (int i = int(linhas.size()) - 1; i >= 0; --i)
        if (linhas.at(i).contains(marcador))
            return i;
    return -1;
}

int trocaWhere(QStringList &linhas, const QString &linhaWhere)
{
    const QString mw = QLatin1String(MarcadorWhere);
    const int w = ultimaLinha(linhas, mw);
    const int o = ultimaLinha(linhas, QLatin1String(MarcadorOrderBy));
    if (w < 0 || o < 0)
        throw std::logic_error("Pesquisa sem marcadores de clausula");
    if (o > w)
        linhas.remove(w, o - w);
    linhas.insert(w, mw);
    linhas.insert(w + 1, linhaWhere);
    return w + 1;
}

void trocaOrderBy(QStringList &linhas, const QString &coluna)
{
    const QString mo = QLatin1String(MarcadorOrderBy);
    const int p = ultimaLinha(linhas, mo);
    if (p < 0)
        throw std::logic_error("Pesquisa sem marcadores de clausula");
    linhas.resize(p);
    linhas.append(mo);
    linhas.append(QStringLiteral("ORDER BY ") + identificador(coluna));
}

} // namespace ardel::pesquisa
