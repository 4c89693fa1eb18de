// The search dialogs' statement rewriting, LIKE patterns and column map,
// without a window or a database.

#include "forms/pesquisa_comum.h"
#include "session/db/dberror.h"
#include "session/db/query.h"

#include <QtTest>

#include <vector>

using namespace ardel::pesquisa;

// Declares the column types to Qt's metatype system, which addColumn and QFETCH use. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(ardel::pesquisa::Posicao)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(ardel::db::Param::Kind)

using Kind = ardel::db::Param::Kind;

// Queries here are given only their SQL and parameters and are never executed, so the checks stop
// at the statement text and the bound values.
class PesquisaComumTest : public QObject
{
    Q_OBJECT

private slots:
    // The value is trimmed, its own wildcards are escaped, and then the position adds "%": after
    // for Iniciado, before for Finalizado, on both sides for Contendo.
    void padrao_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<Posicao>("posicao");
        QTest::addColumn<QString>("padrao");
        QTest::newRow("contendo apara") << "  ana " << Posicao::Contendo << "%ana%";
        QTest::newRow("iniciado") << "ana" << Posicao::Iniciado << "ana%";
        QTest::newRow("finalizado") << "ana" << Posicao::Finalizado << "%ana";
        // An empty value gives "%%", which in LIKE matches any text that is not null.
        QTest::newRow("vazio contendo") << "" << Posicao::Contendo << "%%";
        // "%" and "_" from the value get a backslash so that they match themselves: 50%_x becomes
        // 50\%\_x, and only the added final "%" is a wildcard.
        QTest::newRow("curingas do valor") << "50%_x" << Posicao::Iniciado << "50\\%\\_x%";
        // The backslash is LIKE's escape character, so a single one would swallow the character
        // after it; it is doubled.
        QTest::newRow("barra invertida") << "a\\b" << Posicao::Finalizado << "%a\\\\b";
        // Quotes are not doubled, since linhaWhere() puts a parameter in the statement and not the
        // value itself.
        QTest::newRow("aspas ficam") << "O'B" << Posicao::Contendo << "%O'B%";
        QTest::newRow("brancos internos ficam") << " a  b " << Posicao::Contendo << "%a  b%";
    }
    void padrao()
    {
        QFETCH(QString, valor);
        QFETCH(Posicao, posicao);
        QFETCH(QString, padrao);
        QCOMPARE(padraoLike(valor, posicao), padrao);
    }

    // Each row gives a QVariant, the parameter kind it must turn into and the exact bytes sent as
    // its text.
    void vinculo_data()
    {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<Kind>("tipo");
        QTest::addColumn<QByteArray>("texto");
        QTest::newRow("texto com aspas e curingas") << QVariant(QStringLiteral("L'1%_\\")) << Kind::String
                                                    << QByteArray("L'1%_\\");
        // A null QString inside a valid QVariant binds as an empty string. The last two rows show
        // what does become NULL: an invalid QVariant, or a null one of another type.
        QTest::newRow("texto vazio nao e nulo") << QVariant(QString()) << Kind::String << QByteArray();
        QTest::newRow("acentos em utf8") << QVariant(QStringLiteral("Ação")) << Kind::String
                                         << QStringLiteral("Ação").toUtf8();
        QTest::newRow("int") << QVariant(12) << Kind::Integer << QByteArray("12");
        // The value lies outside 32 bits, so a conversion through int would change it.
        QTest::newRow("longlong") << QVariant(qlonglong(-9000000000LL)) << Kind::Integer << QByteArray("-9000000000");
        QTest::newRow("double") << QVariant(2.5) << Kind::Float << QByteArray("2.5");
        QTest::newRow("booleano") << QVariant(true) << Kind::Boolean << QByteArray("true");
        QTest::newRow("data") << QVariant(QDate(2026, 12, 14)) << Kind::Date << QByteArray("2026-12-14");
        QTest::newRow("invalido e nulo") << QVariant() << Kind::Null << QByteArray();
        QTest::newRow("nulo tipado e nulo") << QVariant(QMetaType::fromType<int>()) << Kind::Null << QByteArray();
    }
    void vinculo()
    {
        QFETCH(QVariant, valor);
        QFETCH(Kind, tipo);
        QFETCH(QByteArray, texto);
        ardel::db::Query q;
        // The name is written Valor here, VALOR in the list and valor in the lookup: parameter
        // names match without regard to case.
        q.setSql(QStringLiteral("select :Valor, :outro"));
        vincula(q, {{QStringLiteral("VALOR"), valor}});
        QCOMPARE(q.paramByName(QStringLiteral("valor")).kind(), tipo);
        QCOMPARE(q.paramByName(QStringLiteral("valor")).text(), texto);
        // A parameter missing from the list stays unbound; it is not set to NULL.
        QVERIFY(!q.paramByName(QStringLiteral("outro")).isBound());
    }

    // The name valor_pesquisa is reserved, in any case, for the placeholder that linhaWhere()
    // writes, so a caller may not bind it.
    void vinculoRecusado()
    {
        ardel::db::Query q;
        q.setSql(QStringLiteral("select :a, :valor_pesquisa"));
        // Refused before anything is bound.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 vincula(q, {{QStringLiteral("a"), 1}, {QStringLiteral("Valor_Pesquisa"), 2}}));
        // The explicit length 3 keeps the NUL character and the y after it; a search for the
        // terminator would stop after the x.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 vincula(q, {{QStringLiteral("a"), 1}, {QStringLiteral("a"), QStringView(u"x\0y", 3).toString()}}));
        // In both refused calls a valid entry for "a" comes first. It is still unbound, which
        // shows that the whole list is checked before the first bind.
        QVERIFY(!q.paramByName(QStringLiteral("a")).isBound());
        // A name that the statement does not contain fails with DbError, not with the
        // invalid_argument used for bad entries.
        QVERIFY_THROWS_EXCEPTION(ardel::db::DbError, vincula(q, {{QStringLiteral("b"), 1}}));
    }

    // The search is for the NUL character: neither the digit 0 nor a null QString counts. Length 3
    // takes in the NUL written in the literal.
    void nulo()
    {
        QVERIFY(temNulo(QStringView(u"ab\0", 3).toString()));
        QVERIFY(!temNulo(QStringLiteral("ab0")));
        QVERIFY(!temNulo(QString()));
    }

    void quadros()
    {
        // The original statement becomes a subquery named T, with one list entry per line. The
        // WHERE and ORDER BY places keep their markers as entries 3 and 4.
        QCOMPARE(quadro(QStringLiteral("select 1 as \"a\"")),
                 QStringList({"SELECT * FROM (", "select 1 as \"a\"", ") T", MarcadorWhere, MarcadorOrderBy}));
        // With a column given, the last entry is a finished ORDER BY; the name is trimmed and
        // quoted.
        QCOMPARE(quadro(QStringLiteral("s"), QStringLiteral(" Descrição ")).last(),
                 QStringLiteral("ORDER BY \"Descrição\""));
        // The report frame has its own spacing, two blanks before FROM and one after T, and the
        // comparison is exact.
        QCOMPARE(quadroReport(QStringLiteral("s")),
                 QStringList({"SELECT T.*  FROM (", "s", ") T ", MarcadorWhere, MarcadorOrderBy}));
    }

    // The position words turn into LIKE, while signs such as "=" and "<" go in as they are.
    void linhas_data()
    {
        QTest::addColumn<QString>("coluna");
        // Carried as int because Caixa has no metatype declaration above; linhas() casts it back.
        QTest::addColumn<int>("caixa");
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("linha");
        QTest::newRow("maiusculas contendo") << "Descrição" << int(Caixa::Maiuscula) << "Contendo"
                                             << "WHERE Upper(CAST(\"Descrição\" AS text)) LIKE :valor_pesquisa";
        // Only the column is folded in this line, so the bound value must already be in lower case
        // to match.
        QTest::newRow("minusculas igual") << "nome" << int(Caixa::Minuscula) << "="
                                          << "WHERE Lower(CAST(\"nome\" AS text)) = :valor_pesquisa";
        // A comparison without case folding leaves the column uncast, so it is not compared as
        // text. LIKE still needs the cast, as the next row shows.
        QTest::newRow("identico menor") << "codigo" << int(Caixa::Identico) << "<"
                                        << "WHERE \"codigo\" < :valor_pesquisa";
        // A quote inside the name is doubled: a"b becomes "a""b", which keeps the identifier
        // closed where it should be.
        QTest::newRow("identico like") << "a\"b" << int(Caixa::Identico) << "Finalizado"
                                       << "WHERE CAST(\"a\"\"b\" AS text) LIKE :valor_pesquisa";
    }
    void linhas()
    {
        QFETCH(QString, coluna);
        QFETCH(int, caixa);
        QFETCH(QString, operador);
        QFETCH(QString, linha);
        QCOMPARE(linhaWhere(coluna, Caixa(caixa), operador), linha);
    }

    // The operator becomes part of the statement text, so words outside the fixed list are
    // refused, even the SQL keyword LIKE itself.
    void linhaWhereForaDaLista()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 linhaWhere(QStringLiteral("c"), Caixa::Identico, QStringLiteral("LIKE")));
    }

    // The line starts with AND because it continues an existing condition. Asking for both states
    // needs no filter, so the line is empty.
    void ativo_data()
    {
        QTest::addColumn<bool>("ativos");
        QTest::addColumn<bool>("inativos");
        QTest::addColumn<QString>("linha");
        QTest::newRow("so ativos") << true << false << "AND \"Ativo\" = 1";
        QTest::newRow("so inativos") << false << true << "AND \"Ativo\" = 0";
        QTest::newRow("ambos") << true << true << "";
    }
    void ativo()
    {
        QFETCH(bool, ativos);
        QFETCH(bool, inativos);
        QFETCH(QString, linha);
        QCOMPARE(linhaAtivo(QStringLiteral("Ativo"), ativos, inativos), linha);
    }

    // TF_PesquisaGlobal's title click.
    void ordena_data()
    {
        // texto is the statement before the click and novo the one after. No state is kept
        // elsewhere: the direction of the last click is read back from the statement's own ORDER
        // BY.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("novo");

        QTest::newRow("sem where nem order")
            << "select a, b from t\n" << "b" << "select a, b from t order by \"b\" ASC /* ORDER ASC */";
        // The blank before "where" stays in the head and the rewrite adds its own, hence two;
        // blanks around the condition are trimmed.
        QTest::newRow("where apara a condicao")
            << "select a from t where   x = 1  \n" << "a"
            << "select a from t  where x = 1 order by \"a\" ASC /* ORDER ASC */";
        // The blank before "where" stays in the head: each rewrite adds one.
        QTest::newRow("segundo clique inverte")
            << "select a from t  where x = 1 order by \"a\" ASC /* ORDER ASC */" << "a"
            << "select a from t   where x = 1 order by \"a\" DESC /* ORDER DESC */";
        // The direction keeps switching between ASC and DESC; repeated clicks have no unsorted
        // step.
        QTest::newRow("terceiro clique volta")
            << "select a from t  where x = 1 order by \"a\" DESC /* ORDER DESC */" << "a"
            << "select a from t   where x = 1 order by \"a\" ASC /* ORDER ASC */";
        QTest::newRow("outra coluna sobe")
            << "select a from t order by \"a\" ASC /* ORDER ASC */" << "b"
            << "select a from t  order by \"b\" ASC /* ORDER ASC */";
        // A handwritten ORDER BY a is not in the generated form, so the click sorts ascending
        // instead of reversing. The keywords come out in lower case, and the parameter is
        // untouched.
        QTest::newRow("palavras em maiusculas")
            << "SELECT a FROM t WHERE x = :p ORDER BY a\n" << "a"
            << "SELECT a FROM t  where x = :p order by \"a\" ASC /* ORDER ASC */";
        // An order that is exactly the quoted column, with no direction, is removed and nothing
        // replaces it; the blank before it remains.
        QTest::newRow("ordem igual a coluna fica sem ordem")
            << "select a from t order by \"a\"" << "a" << "select a from t ";
        QTest::newRow("aspas no nome") << "select 1 as \"x\"\"y\" from t" << "x\"y"
                                      << "select 1 as \"x\"\"y\" from t order by \"x\"\"y\" ASC /* ORDER ASC */";
        // Lower-casing 'İ' gives two characters: offsets found in a
        // lower-cased copy would cut the statement one character off.
        QTest::newRow("I com ponto antes do where")
            << QString::fromUtf8("select 'İstanbul' as c from t where c <> 'x'\n") << "c"
            << QString::fromUtf8("select 'İstanbul' as c from t  where c <> 'x' order by \"c\" ASC /* ORDER ASC */");
        // Each 'İ' would move an offset from a lower-cased copy by one more character, so three of
        // them make the cut three off.
        QTest::newRow("varios I com ponto e order by")
            << QString::fromUtf8("select 'İİİ' as c, 'ß' as d from t order by d\n") << "c"
            << QString::fromUtf8("select 'İİİ' as c, 'ß' as d from t  order by \"c\" ASC /* ORDER ASC */");
        // The same trap the other way round: upper-casing 'ß' gives "SS", so offsets from an
        // upper-cased copy would be off too.
        QTest::newRow("sz antes do WHERE")
            << QString::fromUtf8("select 'ß' as \"K\" from t WHERE 1 = 1") << "K"
            << QString::fromUtf8("select 'ß' as \"K\" from t  where 1 = 1 order by \"K\" ASC /* ORDER ASC */");
        // The line break before "where" belongs to the head and stays, while the one between the
        // condition and the old order is trimmed away.
        QTest::newRow("varias linhas")
            << "select a\nfrom t\nwhere x = 1\norder by a\n" << "a"
            << "select a\nfrom t\n where x = 1 order by \"a\" ASC /* ORDER ASC */";

        // Only the statement's own WHERE and ORDER BY count: not a word
        // inside a name, a literal, a comment or a parameter, nor one inside
        // parentheses.
        QTest::newRow("where dentro de um nome")
            << "select somewhere, a from t\n" << "somewhere"
            << "select somewhere, a from t order by \"somewhere\" ASC /* ORDER ASC */";
        QTest::newRow("WHERE em nome entre aspas")
            << QString::fromUtf8("select 1 as \"İWHERE\" from t where x = 1\n") << QString::fromUtf8("İWHERE")
            << QString::fromUtf8("select 1 as \"İWHERE\" from t  where x = 1 order by \"İWHERE\" ASC /* ORDER ASC */");
        // The accented letter is part of the name, so "where" does not start a word here. A test
        // for ASCII letters only would split it.
        QTest::newRow("where colado a letra acentuada")
            << QString::fromUtf8("select 1 as çwhere from t\n") << QString::fromUtf8("çwhere")
            << QString::fromUtf8("select 1 as çwhere from t order by \"çwhere\" ASC /* ORDER ASC */");
        // The ORDER BY in parentheses belongs to the subquery and is kept. The outer statement has
        // none, so the new one is added at its end.
        QTest::newRow("order by de subconsulta")
            << "select * from (select a from t order by a limit 5) s where a > 1\n" << "a"
            << "select * from (select a from t order by a limit 5) s  where a > 1 order by \"a\" ASC /* ORDER ASC */";
        // Both the window's ORDER BY and the subquery's WHERE are in parentheses; only the final
        // "order by a" is replaced.
        QTest::newRow("where de subconsulta e order by de janela")
            << "select a, row_number() over (order by b) as n from (select a, b from t where b > 0) s order by a\n"
            << "n"
            << "select a, row_number() over (order by b) as n from (select a, b from t where b > 0) s "
               " order by \"n\" ASC /* ORDER ASC */";
        // Four false hits come before the real WHERE: two in literals, one in a line comment and
        // one in a block comment. The empty literal '' must close at once, or the real ORDER BY
        // would be missed.
        QTest::newRow("literais e comentarios")
            << "select 'where' as c, 'x order by y' as d -- where\nfrom t /* order by c */ where c <> '' order by d\n"
            << "c"
            << "select 'where' as c, 'x order by y' as d -- where\nfrom t /* order by c */  where c <> '' "
               "order by \"c\" ASC /* ORDER ASC */";
        QTest::newRow("comentario aninhado e literal E com barra")
            << "select E'it\\'s where' as c /* a /* where */ order by c */ from t where c <> 'x'" << "c"
            << "select E'it\\'s where' as c /* a /* where */ order by c */ from t  where c <> 'x' "
               "order by \"c\" ASC /* ORDER ASC */";
        // $$ and $q$ each open a literal that only the same tag closes. The $ in a$b is part of a
        // name and opens nothing.
        QTest::newRow("texto entre cifroes")
            << "select $$ where $$ as c, $q$ order by $q$ as d, a$b from t\n" << "d"
            << "select $$ where $$ as c, $q$ order by $q$ as d, a$b from t order by \"d\" ASC /* ORDER ASC */";
        // :where is a parameter, where_id a longer name and ::text a cast, so only the bare
        // "where" splits the statement.
        QTest::newRow("parametro e nome com where")
            << "select where_id from t where where_id = :where and x::text <> 'a'\n" << "where_id"
            << "select where_id from t  where where_id = :where and x::text <> 'a' "
               "order by \"where_id\" ASC /* ORDER ASC */";
        // A parenthesis ends a word as well as a blank does: "where(" and ")order" are both
        // recognised, and the rewrite puts blanks between them.
        QTest::newRow("where colado ao parentese")
            << "select a from t where(a > 1)order by a\n" << "a"
            << "select a from t  where (a > 1) order by \"a\" ASC /* ORDER ASC */";
        // Comments may stand between ORDER and BY. They go with the old order, so neither appears
        // in the result.
        QTest::newRow("ORDER e BY separados por comentarios")
            << "select a from t where x = 1 ORDER -- velha\n  /* c */ BY a\n" << "b"
            << "select a from t  where x = 1 order by \"b\" ASC /* ORDER ASC */";
        QTest::newRow("nome order entre aspas")
            << "select \"order\" from t where x = 1\n" << "order"
            << "select \"order\" from t  where x = 1 order by \"order\" ASC /* ORDER ASC */";
        // The new order must not land inside the condition's line comment.
        QTest::newRow("comentario de linha no fim")
            << "select a from t where x = 1 -- so os ativos\n" << "a"
            << "select a from t  where x = 1 -- so os ativos\n order by \"a\" ASC /* ORDER ASC */";
        // Only the outer order is read and reversed; the subquery sorts by the same column and
        // stays as it was.
        QTest::newRow("segundo clique com subconsulta ordenada")
            << "select * from (select a from t order by a) s order by \"a\" ASC /* ORDER ASC */" << "a"
            << "select * from (select a from t order by a) s  order by \"a\" DESC /* ORDER DESC */";
        // The literal holds exactly what an ascending click would have written. Taking it for the
        // real order would give DESC and cut the literal open.
        QTest::newRow("ordem num literal nao inverte")
            << "select ' order by \"a\" ASC /* ORDER ASC */' as a from t\n" << "a"
            << "select ' order by \"a\" ASC /* ORDER ASC */' as a from t order by \"a\" ASC /* ORDER ASC */";
    }
    void ordena()
    {
        QFETCH(QString, texto);
        QFETCH(QString, coluna);
        QFETCH(QString, novo);
        QCOMPARE(ordenaSql(texto, coluna), novo);
    }

    // A name given by the caller is returned as it is, without looking at the statement. Otherwise
    // the name is ATIVO or empty.
    void nomeAtivo_data()
    {
        QTest::addColumn<QString>("dado");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("nome");
        QTest::newRow("dado pelo chamador") << "SITUACAO" << "select ativo from t" << "SITUACAO";
        QTest::newRow("achado no texto") << "" << "select a.Ativo from t a" << "ATIVO";
        // The search is for a plain substring, so "inativos" counts because it contains "ativo".
        QTest::newRow("inativo tambem conta") << "" << "select inativos from t" << "ATIVO";
        QTest::newRow("nenhum") << "" << "select codigo from t" << "";
    }
    void nomeAtivo()
    {
        QFETCH(QString, dado);
        QFETCH(QString, sql);
        QFETCH(QString, nome);
        QCOMPARE(nomeCampoAtivo(dado, sql), nome);
    }

    void mapa_data()
    {
        QTest::addColumn<QStringList>("colunas");
        QTest::addColumn<bool>("multipla");
        QTest::addColumn<QString>("ativo");
        // Eleven slots, each holding an index into colunas or -1: slot 0 is for sel, 1 to 9 for
        // the columns and 10 for the active flag.
        QTest::addColumn<std::vector<int>>("mapa");
        QTest::addColumn<int>("campoAtivo");
        QTest::addColumn<int>("campoSel");
        QTest::addColumn<QStringList>("busca");
        QTest::addColumn<int>("visiveis");
        QTest::addColumn<bool>("conteudo");

        // Without multiple choice, slot i holds column i - 1. The flag is found despite its case
        // and sits in slots 3 and 10, but is left out of busca and of the count: slot 0 plus two
        // columns makes 3.
        QTest::newRow("simples com ativo")
            << QStringList{"Código", "Descrição", "ativo"} << false << "ATIVO"
            << std::vector<int>{-1, 0, 1, 2, -1, -1, -1, -1, -1, -1, 2} << 2 << -1
            << QStringList{"Código", "Descrição"} << 3 << false;
        QTest::newRow("simples sem ativo")
            << QStringList{"codigo", "nome"} << false << ""
            << std::vector<int>{-1, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1} << -1 << -1
            << QStringList{"codigo", "nome"} << 3 << false;
        // A flag name that is not among the columns gives the same result as asking for none.
        QTest::newRow("ativo pedido mas ausente")
            << QStringList{"codigo", "nome"} << false << "ATIVO"
            << std::vector<int>{-1, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1} << -1 << -1
            << QStringList{"codigo", "nome"} << 3 << false;
        // With multiple choice, sel takes slot 0 and the others keep their own index, so nothing
        // shifts by one. It is not offered in busca.
        QTest::newRow("multipla com sel")
            << QStringList{"sel", "codigo", "nome", "cidade"} << true << ""
            << std::vector<int>{0, 1, 2, 3, -1, -1, -1, -1, -1, -1, -1} << -1 << 0
            << QStringList{"codigo", "nome", "cidade"} << 4 << true;
        QTest::newRow("multipla com sel e ativo")
            << QStringList{"SEL", "codigo", "ativo"} << true << "ATIVO"
            << std::vector<int>{0, 1, 2, -1, -1, -1, -1, -1, -1, -1, 2} << 2 << 0
            << QStringList{"codigo"} << 2 << false;
        QTest::newRow("ativo antes do sel")
            << QStringList{"ativo", "sel", "codigo"} << true << "ATIVO"
            << std::vector<int>{1, 1, 2, -1, -1, -1, -1, -1, -1, -1, 0} << 0 << 1
            << QStringList{"codigo"} << 2 << false;
        // Slot 0 plus four columns makes 5. In these rows ajustaConteudo is false up to 3 visible
        // and true from 4.
        QTest::newRow("quatro colunas ajustam ao conteudo")
            << QStringList{"a", "b", "c", "d"} << false << ""
            << std::vector<int>{-1, 0, 1, 2, 3, -1, -1, -1, -1, -1, -1} << -1 << -1
            << QStringList{"a", "b", "c", "d"} << 5 << true;
        // Column c10 has no slot, because 1 to 9 are full and 10 is kept for the flag. It can
        // still be searched and still counts in visiveis.
        QTest::newRow("alem da nona nao aparece")
            << QStringList{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"} << false << ""
            << std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, -1} << -1 << -1
            << QStringList{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"} << 11 << true;
    }
    void mapa()
    {
        QFETCH(QStringList, colunas);
        QFETCH(bool, multipla);
        QFETCH(QString, ativo);
        QFETCH(std::vector<int>, mapa);
        QFETCH(int, campoAtivo);
        QFETCH(int, campoSel);
        QFETCH(QStringList, busca);
        QFETCH(int, visiveis);
        QFETCH(bool, conteudo);
        const MapaGrade m = mapaGrade(colunas, multipla, ativo);
        QCOMPARE(m.mapa, mapa);
        QCOMPARE(m.campoAtivo, campoAtivo);
        QCOMPARE(m.campoSel, campoSel);
        QCOMPARE(m.busca, busca);
        QCOMPARE(m.visiveis, visiveis);
        QCOMPARE(m.ajustaConteudo, conteudo);
    }
};

// No application object is created; the tested code works on strings, lists and unexecuted queries
// and needs no event loop.
QTEST_APPLESS_MAIN(PesquisaComumTest)
#include "pesquisa_comum_test.moc"
