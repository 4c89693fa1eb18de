#include "forms/pesquisa_comum.h"

#include "session/db/query.h"

#include <QDate>
#include <QDateTime>

#include <stdexcept>

namespace ardel::pesquisa {

bool temNulo(const QString &texto)
{
    return texto.contains(QChar(u'\0'));
}

QString mensagemNulo()
{
    return QStringLiteral("O texto da pesquisa contém um caractere nulo e não pode ser pesquisado.");
}

void vincula(ardel::db::Query &q, const Vinculos &vinculos)
{
    for (const Vinculo &v : vinculos) {
        if (v.nome.compare(QLatin1String(ParametroValor), Qt::CaseInsensitive) == 0)
            throw std::invalid_argument("Parâmetro reservado à pesquisa: " + v.nome.toStdString());
        if (temNulo(v.valor.toString()))
            throw std::invalid_argument("Valor com caractere nulo no parâmetro " + v.nome.toStdString());
    }
    for (const Vinculo &v : vinculos) {
        ardel::db::Param &p = q.paramByName(v.nome);
        const QVariant &x = v.valor;
        if (x.isNull()) {
            p.setNull();
            continue;
        }
        switch (x.typeId()) {
        case QMetaType::Bool:
            p.setBoolean(x.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
            p.setInteger(x.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            p.setFloat(x.toDouble());
            break;
        case QMetaType::QDate:
            p.setDate(x.toDate());
            break;
        case QMetaType::QDateTime:
            p.setDateTime(x.toDateTime());
            break;
        default:
            p.setString(x.toString());
            break;
        }
    }
}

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

QString padraoLike(const QString &valor, Posicao posicao)
{
    const QString v = escapaLike(valor.trimmed());
    switch (posicao) {
    case Posicao::Iniciado:
        return v + u'%';
    case Posicao::Finalizado:
        return u'%' + v;
    case Posicao::Contendo:
        break;
    }
    return u'%' + v + u'%';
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
    if (operador == u"Contendo")
        return padraoLike(valor, Posicao::Contendo);
    if (operador == u"Iniciado")
        return padraoLike(valor, Posicao::Iniciado);
    if (operador == u"Finalizado")
        return padraoLike(valor, Posicao::Finalizado);
    return valor.trimmed();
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

QStringList quadro(const QString &sql, const QString &orderField)
{
    QStringList l = {QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(") T"), QLatin1String(MarcadorWhere),
                     QLatin1String(MarcadorOrderBy)};
    if (!orderField.isEmpty())
        l.append(QStringLiteral("ORDER BY ") + identificador(orderField.trimmed()));
    return l;
}

QStringList quadroReport(const QString &sql)
{
    return {QStringLiteral("SELECT T.*  FROM ("), sql, QStringLiteral(") T "), QLatin1String(MarcadorWhere),
            QLatin1String(MarcadorOrderBy)};
}

QString linhaWhere(const QString &coluna, Caixa caixa, const QString &operador)
{
    return QStringLiteral("WHERE ") + expressaoColuna(coluna, caixa, operador) + u' ' + predicado(operador);
}

QString linhaAtivo(const QString &coluna, bool ativos, bool inativos)
{
    if (ativos && !inativos)
        return QStringLiteral("AND %1 = 1").arg(identificador(coluna));
    if (inativos && !ativos)
        return QStringLiteral("AND %1 = 0").arg(identificador(coluna));
    return {};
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

// First occurrence of an ASCII lower-case word in texto, its letters A to Z
// in either case; -1 when absent.
static qsizetype procuraPalavra(const QString &texto, QStringView palavra)
{
    const qsizetype n = palavra.size();
    for (qsizetype i = 0; i + n <= texto.size(); ++i) {
        qsizetype k = 0;
        while (k < n) {
            QChar c = texto.at(i + k);
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() - u'A' + u'a');
            if (c != palavra.at(k))
                break;
            ++k;
        }
        if (k == n)
            return i;
    }
    return -1;
}

QString ordenaSql(const QString &texto, const QString &coluna)
{
    QString corpo = texto;
    if (corpo.endsWith(u'\n'))
        corpo.chop(1);
    // Offsets found in the text itself: a case-converted copy may differ
    // in length ('İ' lower-cases to two characters).
    const qsizetype pw = procuraPalavra(corpo, u"where");
    const qsizetype po = procuraPalavra(corpo, u"order by");
    QString cabeca = corpo;
    QString condicao;
    QString ordemAntiga;
    if (pw >= 0)
        cabeca = corpo.left(pw);
    else if (po >= 0)
        cabeca = corpo.left(po);
    if (pw >= 0)
        condicao = (po > pw) ? corpo.mid(pw + 6, po - pw - 6) : corpo.mid(pw + 6);
    if (po >= 0)
        ordemAntiga = corpo.mid(po + 9);

    QString novo = cabeca;
    if (pw >= 0)
        novo += QStringLiteral(" where ") + condicao.trimmed();
    const QString q = identificador(coluna);
    const bool descendente = texto.contains(QStringLiteral(" order by ") + q + QStringLiteral(" ASC /* ORDER ASC */"));
    if (ordemAntiga != q)
        novo += QStringLiteral(" order by ") + q
              + (descendente ? QStringLiteral(" DESC /* ORDER DESC */") : QStringLiteral(" ASC /* ORDER ASC */"));
    return novo;
}

QString nomeCampoAtivo(const QString &dadoPeloChamador, const QString &sql)
{
    if (dadoPeloChamador.isEmpty() && maiusculas(sql).contains(u"ATIVO"))
        return QStringLiteral("ATIVO");
    return dadoPeloChamador;
}

MapaGrade mapaGrade(const QStringList &colunas, bool multipla, const QString &nomeCampo)
{
    MapaGrade m;
    m.mapa.assign(ColunaAtivoGrade + 1, -1);
    for (int i = 0; i < colunas.size(); ++i) {
        const QString nome = maiusculas(colunas.at(i));
        if (!nomeCampo.isEmpty() && nome == nomeCampo)
            m.campoAtivo = i;
        if (multipla && nome == u"SEL")
            m.campoSel = i;
        const int coluna = multipla ? i : i + 1;
        // Columns past the ninth data column are searchable, not shown.
        if (coluna <= ColunasDados)
            m.mapa[coluna] = i;
    }
    if (m.campoAtivo >= 0)
        m.mapa[ColunaAtivoGrade] = m.campoAtivo;
    if (multipla)
        m.mapa[0] = m.campoSel;

    QStringList entradas = colunas;
    if (m.campoAtivo >= 0)
        entradas.removeAt(m.campoAtivo);
    m.visiveis = int(entradas.size()) + (multipla ? 0 : 1);
    m.ajustaConteudo = entradas.size() > 3;
    if (m.campoSel >= 0)
        entradas.removeAt(m.campoSel - (m.campoAtivo >= 0 && m.campoAtivo < m.campoSel ? 1 : 0));
    m.busca = entradas;
    return m;
}

} // namespace ardel::pesquisa
