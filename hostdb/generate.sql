-- Demo data of the host ERP: about :itens billed note items over 2026,
-- always the same for the same size (pseudo-random values come from a
-- seeded hash of each row's number, never from random()).
-- psql variables: itens (items wanted), pais (company country code).

\set ON_ERROR_STOP 1
set client_min_messages = warning;
set datestyle = 'ISO, DMY';

-- h(k, s): a well-spread non-negative number for row k under salt s.
create function pg_temp.h(k bigint, s integer) returns bigint
language sql immutable as $$ select abs(hashint8extended(k, s)) $$;
-- p(k, s, n): 0 .. n-1.
create function pg_temp.p(k bigint, s integer, n integer) returns integer
language sql immutable as $$ select (abs(hashint8extended(k, s)) % n)::integer $$;

begin;

truncate ardel_fin.relacionamento_titulo_receber, ardel_fin.titulo_receber,
    ardel_ven.item_nota_saida, ardel_ven.nota_saida, ardel_ven.item_pedido,
    ardel_ven.pedido, ardel_mat.custo_medio, ardel_fin.cotacao_indice,
    ardel_fin.cliente, ardel_ven.entidade, ardel_ven.produto, ardel_ven.linha,
    ardel.usuario_empresa, ardel_fis.empresa, ardel_fin.indice,
    ardel_fin.representante, ardel_fin.regiao_venda, ardel_fin.tipo_cliente,
    ardel_mat.almoxarifado, ardel_ven.categoria_pedido, ardel_ven.categoria_operacao,
    ardel_ven.tabela_preco, ardel_ven.motivo_devolucao_venda, ardel.config_ardel;

-- Foreign keys are dropped for the load and added back at the end: one
-- set-based check per key instead of a trigger per row.
create temp table gen_fk as
select c.conrelid::regclass::text as tabela, c.conname, pg_get_constraintdef(c.oid) as def
  from pg_constraint c
 where c.contype = 'f'
   and c.connamespace in (select oid from pg_namespace
                           where nspname in ('ardel', 'ardel_ven', 'ardel_fin', 'ardel_fis', 'ardel_mat'));
-- Likewise the plain indexes (not those of primary and unique keys).
create temp table gen_indice as
select format('%I.%I', n.nspname, ic.relname) as nome, pg_get_indexdef(i.indexrelid) as def
  from pg_index i
  join pg_class ic on ic.oid = i.indexrelid
  join pg_class t on t.oid = i.indrelid
  join pg_namespace n on n.oid = t.relnamespace
 where n.nspname in ('ardel_ven', 'ardel_fin', 'ardel_fis', 'ardel_mat')
   and t.relpersistence = 'p'
   and not exists (select from pg_constraint c where c.conindid = i.indexrelid);
do $$
declare
    r record;
begin
    for r in select * from gen_fk loop
        execute format('alter table %s drop constraint %I', r.tabela, r.conname);
    end loop;
    for r in select * from gen_indice loop
        execute format('drop index %s', r.nome);
    end loop;
end $$;

insert into ardel.config_ardel (moeda_nacional, codigo_pais_empresa, nomenclatura_registro_exterior)
values (1, :pais, case when :pais = 5860 then 'RUC' else 'CNPJ' end);

------------------------------------------------------------------------------
-- Masters.
------------------------------------------------------------------------------

insert into ardel_fis.empresa (codigo_empresa, razao_social, nome_fantasia, uf, cnpj) values
    (1, 'Ardel Alimentos Ltda', 'ARDEL ALIMENTOS', 'PR', '11222333000181'),
    (2, 'Distribuidora São João S.A.', 'SÃO JOÃO', 'SP', '22333444000172'),
    (3, 'Agroindústria Paraná Ltda', 'AGRO PARANÁ', 'PR', '33444555000163'),
    (4, 'Comércio Exterior Iguaçu Ltda', 'IGUAÇU EXPORT', 'PR', '44555666000154');

-- Company 1's logo: a 96 x 48 24-bit BMP, navy frame around a blue-to-white
-- band, built byte by byte.
update ardel_fis.empresa set logotipo = (
    with px as (
        select y, x,
               case when x < 3 or x > 92 or y < 3 or y > 44 then '\x800000'::bytea  -- BGR navy
                    else set_byte(set_byte(set_byte('\x000000'::bytea,
                             0, 255),
                             1, least(255, 60 + x * 2)),
                             2, least(255, 20 + x * 2))
               end as bgr
          from generate_series(0, 47) y, generate_series(0, 95) x
    ), linhas as (
        select y, string_agg(bgr, ''::bytea order by x) as linha from px group by y
    )
    select '\x424d'::bytea                                  -- "BM"
        || int4send(54 + 96 * 3 * 48)::bytea                -- file size (big endian, fixed below)
        || '\x00000000'::bytea
        || '\x36000000'::bytea                              -- pixel data offset 54
        || '\x28000000'::bytea                              -- header size 40
        || '\x60000000'::bytea                              -- width 96
        || '\x30000000'::bytea                              -- height 48, bottom-up
        || '\x0100'::bytea || '\x1800'::bytea               -- planes 1, 24 bits
        || '\x00000000'::bytea                              -- no compression
        || '\x00000000'::bytea
        || '\x130b0000130b0000'::bytea                      -- 2835 px/m both ways
        || '\x0000000000000000'::bytea
        || (select string_agg(linha, ''::bytea order by y) from linhas)
) where codigo_empresa = 1;
-- BMP numbers are little endian.
update ardel_fis.empresa
   set logotipo = overlay(logotipo placing
           set_byte(set_byte(set_byte(set_byte('\x00000000'::bytea,
               0, length(logotipo) % 256),
               1, (length(logotipo) / 256) % 256),
               2, (length(logotipo) / 65536) % 256),
               3, 0)
           from 3 for 4)
 where codigo_empresa = 1;

-- Company 4 is not permitted to the demo login nor to the user loading.
insert into ardel.usuario_empresa (usuario, codigo_empresa)
select u, c
  from (select distinct u from (values ('ardel_demo'::name), (session_user)) v(u)) us,
       generate_series(1, 3) c;

insert into ardel_fin.indice (codigo_indice, cifra, descricao) values
    (1, 'R$', 'REAL'),
    (2, 'US$', 'DÓLAR AMERICANO'),
    (3, '€', 'EURO');

-- Quotations on working days only: weekends take Friday's.
insert into ardel_fin.cotacao_indice (codigo_indice, data, valor)
select m.codigo, d::date,
       round(m.base + pg_temp.p(extract(epoch from d)::bigint, 21 + m.codigo::integer, 6000) / 10000.0, 4)
  from generate_series(date '2025-12-01', date '2026-12-31', interval '1 day') d,
       (values (2, 5.0), (3, 5.6)) m(codigo, base)
 where extract(isodow from d) < 6;

insert into ardel_fin.representante (codigo_representante, razao_social, uf)
select a,
       (array['João','Maria','Pedro','Ana','Carlos','Fernanda','Lucas','Juliana','Marcos','Patrícia'])[1 + a % 10]
       || ' ' ||
       (array['Silva','Souza','Oliveira','Pereira','Lima','Costa','Ribeiro','Almeida','Gomes','Martins'])[1 + (a / 10) % 10]
       || ' Representações',
       (array['PR','SP','SC','RS','MG'])[1 + a % 5]
  from generate_series(1, 25) a;

insert into ardel_fin.regiao_venda (sequencial_regiao_venda, nome) values
    (1, 'SUL'), (2, 'SUDESTE'), (3, 'CENTRO-OESTE'), (4, 'NORDESTE'), (5, 'NORTE');

insert into ardel_fin.tipo_cliente (sequencial_tipo_cliente, codigo_tipo_cliente, descricao) values
    (1, 10, 'VAREJO'), (2, 20, 'ATACADO'), (3, 30, 'DISTRIBUIDOR'), (4, 40, 'INDÚSTRIA');

-- Clients in groups of ten: a head office, three of its branches, six on
-- their own (no head office).
create temp table gen_cliente as
select c,
       (c - 1) / 10 as grupo,
       (c - 1) % 10 as pos
  from generate_series(1, greatest(60, least(5000, :itens / 100))) c;

insert into ardel_ven.entidade (id_entidade, nome)
select 7000 + c,
       case when pos <= 3
            then 'Rede ' || (array['Bom Preço','Super Norte','Mercado Central','Casa Nova','Vila Rica'])[1 + grupo % 5]
                 || ' ' || grupo || case when pos = 0 then ' - Matriz' else ' - Filial ' || pos end
            else (array['Mercearia','Supermercado','Padaria','Restaurante','Atacadão','Empório'])[1 + c % 6]
                 || ' ' || (array['Santa Rita','São Jorge','Boa Vista','Primavera','Aurora','Esperança','Paraíso'])[1 + c % 7]
                 || ' ' || c
       end
  from gen_cliente;

insert into ardel_fin.cliente (codigo_cliente, id_entidade, razao_social, nome_fantazia, cgc, cgc_matriz,
                               sequencial_tipo_cliente, sequencial_regiao_venda, uf)
select c, 7000 + c,
       e.nome || ' Ltda',
       upper(e.nome),
       lpad((case when pos <= 3 then 10000000 + grupo * 10 else 20000000 + c end)::text, 8, '0')
           || lpad((case when pos <= 3 then pos + 1 else 1 end)::text, 4, '0')
           || lpad((c % 97)::text, 2, '0'),
       case when pos <= 3
            then lpad((10000000 + grupo * 10)::text, 8, '0') || '0001' || lpad(((grupo * 10 + 1) % 97)::text, 2, '0')
       end,
       1 + pg_temp.p(c, 31, 4),
       1 + pg_temp.p(c, 32, 5),
       (array['PR','SP','SC','RS','MG'])[1 + c % 5]
  from gen_cliente g join ardel_ven.entidade e on e.id_entidade = 7000 + g.c;
-- A head office's own cgc is its group's cgc_matriz.
update ardel_fin.cliente set cgc = cgc_matriz where (codigo_cliente - 1) % 10 = 0;

-- Line codes and product codes are text and differ from the sequences.
insert into ardel_ven.linha (sequencial_linha, codigo_linha, descricao)
select 100 + l, l::text,
       (array['FRIOS','LATICÍNIOS','CONGELADOS','CARNES','EMBUTIDOS','MERCEARIA','BEBIDAS',
              'HIGIENE','LIMPEZA','HORTIFRUTI'])[l]
  from generate_series(1, 10) l;

create temp table gen_produto as
select pr,
       5000 + pr as seq,
       case when pr % 7 in (0, 1, 2) then 'KG'
            when pr % 7 in (3, 4) then 'UN'
            when pr = 5 or pr % 7 = 5 then 'CX'
       end as unidade,
       -- List price in R$ per unit measure: per kg for KG and bulk products,
       -- per unit or box otherwise; costs below are in the same unit.
       5 + pg_temp.p(pr, 11, 7500) / 100.0 as preco,
       case when pr % 5 = 0 then 0.05 else 0 end as ipi
  from generate_series(1, 200) pr;

insert into ardel_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha, codigo_unidade_medida)
select seq, (100 + pr)::text,
       (array['QUEIJO','PRESUNTO','IOGURTE','FRANGO','LINGUIÇA','ARROZ','REFRIGERANTE','SABONETE',
              'DETERGENTE','TOMATE','MANTEIGA','SALAME','PIZZA','CARNE MOÍDA','FEIJÃO'])[1 + pr % 15]
       || ' ' || (array['TRADICIONAL','ESPECIAL','LIGHT','PREMIUM','ECONÔMICO'])[1 + (pr / 15) % 5]
       || ' ' || coalesce(unidade, 'GRANEL') || ' ' || pr,
       100 + 1 + pr % 10,
       unidade
  from gen_produto;

insert into ardel_mat.almoxarifado (codigo_almoxarifado, nome, ativo) values
    (1, 'ALMOXARIFADO CENTRAL', 1),
    (2, 'DEPÓSITO FILIAL', 1),
    (3, 'ALMOXARIFADO DESATIVADO', 0);

-- Monthly average costs in national currency per unit measure, as the
-- statements multiply them by the weight or the units: 45 % to 57 % of the
-- list price for each product, company and warehouse, creeping up a little
-- each month. After taxes and commission that leaves most sales lines a
-- margin between 5 % and 35 %. Four products (every fiftieth) are new in
-- March and have no cost before it: their January and February lines cost 0.
insert into ardel_mat.custo_medio (codigo_empresa, codigo_almoxarifado, sequencial_produto, data, custo_medio_composto)
select e, a, g.seq, make_date(2026, m, 1),
       round(g.preco * (0.45 + pg_temp.p(g.pr * 1000 + e * 100 + a * 20, 41, 120) / 1000.0
                        + m * 0.002 + pg_temp.p(g.pr * 1000 + e * 100 + a * 20 + m, 42, 20) / 1000.0), 4)
  from gen_produto g, generate_series(1, 4) e, generate_series(1, 3) a, generate_series(1, 12) m
 where g.pr % 50 <> 0 or m >= 3;

insert into ardel_ven.categoria_pedido (sequencial_categoria_pedido, descricao, nota_complemento, ativa) values
    (1, 'VENDA NORMAL', 0, 1),
    (2, 'VENDA PROGRAMADA', 0, 1),
    (3, 'EXPORTAÇÃO', 0, 1),
    (4, 'NOTA COMPLEMENTAR', 1, 1),
    (5, 'PROMOÇÃO ENCERRADA', 0, 0);

insert into ardel_ven.categoria_operacao (operacao_categoria, descricao_categoria) values
    ('V', 'VENDA'), ('R', 'TRANSFERÊNCIA'), ('B', 'BONIFICAÇÃO'), ('D', 'DEVOLUÇÃO'),
    ('O', 'OUTRAS SAÍDAS');

insert into ardel_ven.tabela_preco (sequencial_tabela_preco, numero_tabela, descricao, cancelado) values
    (1, '10', 'TABELA PADRÃO', 0),
    (2, '20', 'TABELA ATACADO', 0),
    (3, '30', 'TABELA VAREJO', 0),
    (4, '40', 'TABELA EXPORTAÇÃO', 0),
    (5, '50', 'TABELA PROMOCIONAL', 0),
    (6, '60', 'TABELA 2025', 1);

insert into ardel_ven.motivo_devolucao_venda (codigo_motivo_devolucao_venda, descricao, quebra_peso) values
    (1, 'AVARIA NO TRANSPORTE', 0),
    (2, 'PRODUTO VENCIDO', 0),
    (3, 'DESACORDO COMERCIAL', 0),
    (4, 'QUEBRA DE PESO', 1);

------------------------------------------------------------------------------
-- Notes. The first notes are fixed cases so that even a few hundred items
-- show every kind the statement tells apart; the rest are drawn.
------------------------------------------------------------------------------

create temp table gen_caso (j, f_op, f_moeda, f_categoria, f_situacao, f_sem_cliente, f_sem_agente,
                            f_motivo, f_tabela, f_empresa, f_dia, f_hora) as values
    ( 1, 'V', 2, 1, 'N', false, false, null::int, 1, 1, date '2026-03-02', null::interval),
    ( 2, 'V', 3, 1, 'N', false, false, null, 2, 2, date '2026-03-03', null),
    ( 3, 'V', 1, 4, 'N', false, false, null, 1, 1, null, null),     -- complementary note
    ( 4, 'V', 1, 1, 'C', false, false, null, 1, 1, null, null),     -- cancelled
    ( 5, 'V', 1, 1, 'R', false, false, null, 1, 2, null, null),     -- returned
    ( 6, 'V', 1, 1, 'N', true,  false, null, 3, 1, null, null),     -- no client
    ( 7, 'V', 1, 2, 'N', false, true,  null, 3, 3, null, null),     -- no agent
    ( 8, 'D', 1, 1, 'N', false, false, 4,    1, 1, null, null),     -- weight-only reason
    ( 9, 'D', 1, 1, 'N', false, false, 1,    1, 1, null, null),
    (10, 'D', 1, 1, 'N', false, false, null, 2, 2, null, null),     -- return without reason
    (11, 'B', 1, 1, 'N', false, false, null, 1, 1, null, null),     -- bonus (with order and client)
    (12, 'R', 1, 1, 'N', false, false, null, 4, 1, null, null),     -- transfer
    (13, 'V', 1, 1, 'N', false, false, null, 6, 1, null, null),     -- cancelled price table
    (14, 'V', 1, 1, 'N', false, false, null, 1, 4, null, null),     -- company not permitted
    (15, 'V', 1, 1, 'N', false, false, null, 5, 1, date '2026-01-30', interval '23:59:59'),
    (16, 'V', 1, 5, 'N', false, false, null, 1, 1, null, null),     -- inactive order category
    (17, 'V', 2, 3, 'N', false, false, null, 4, 3, date '2026-04-06', null),
    (18, 'D', 2, 1, 'N', false, false, 2,    4, 3, date '2026-04-07', null),
    (19, 'D', 1, 1, 'N', false, false, 3,    1, 1, date '2026-01-04', null),  -- Sunday: only returns
    (20, 'B', 1, 1, 'N', false, false, null, 1, 1, date '2026-01-11', null),  -- Sunday: only bonus
    (21, 'V', 1, 1, 'N', false, false, null, 1, 1, date '2026-01-02', interval '00:00:00'),
    (22, 'V', 1, 1, 'N', false, false, null, 2, 2, date '2026-12-31', interval '23:59:59'),
    (23, 'O', 1, 1, 'N', false, false, null, 1, 1, null, null),     -- other outputs: in no report
    (24, 'B', 1, 1, 'N', false, false, null, 1, 1, null, null);     -- bonus without order: in no statement

-- Items per note: 1 to 7, about 4 on average.
create temp table gen_nota as
with base as (
    select j, 1 + pg_temp.p(j, 1, 7) as n_itens
      from generate_series(1, greatest(30, (:itens / 4.0 * 1.2)::integer)) j
), acum as (
    select j, n_itens, sum(n_itens) over (order by j) as ate from base
)
select j, least(n_itens, :itens - (ate - n_itens)) as n_itens, ate - n_itens as antes
  from acum where ate - n_itens < :itens;

create temp table gen_nota2 as
with d as (
    select n.j, n.n_itens, n.antes,
           c.f_op, c.f_moeda, c.f_categoria, c.f_situacao, c.f_sem_cliente, c.f_sem_agente,
           c.f_motivo, c.f_tabela, c.f_empresa, c.f_dia, c.f_hora,
           date '2026-01-01' + pg_temp.p(n.j, 2, 365) as dia_sorteado,
           pg_temp.p(n.j, 3, 100) as r_op,
           pg_temp.p(n.j, 4, 100) as r_emp
      from gen_nota n left join gen_caso c using (j)
), o as (
    -- Sundays have only bonuses and returns, and few of them: most notes
    -- drawn on a Sunday go to the Saturday before. Returns and bonuses stay
    -- a few per cent of the sales, as a distributor sees them.
    select d.*,
           coalesce(d.f_op, case when extract(isodow from d.dia_sorteado) = 7 and r_op < 20
                                 then case when r_op < 6 then 'B' else 'D' end
                                 else case when r_semana < 88 then 'V' when r_semana < 93 then 'R'
                                           when r_semana < 95 then 'B' when r_semana < 98 then 'D' else 'O' end
                            end) as op
      from (select d.*, case when extract(isodow from d.dia_sorteado) = 7 then pg_temp.p(d.j, 23, 100)
                             else d.r_op end as r_semana
              from d) d
)
select j, n_itens, antes, op,
       coalesce(f_dia, case when extract(isodow from dia_sorteado) < 7
                              or op in ('B', 'D') and (f_op is not null or r_op < 20)
                            then dia_sorteado else dia_sorteado - 1 end) as dia,
       coalesce(f_empresa, case when r_emp < 40 then 1 when r_emp < 70 then 2 when r_emp < 90 then 3 else 4 end) as empresa,
       -- Few notes in another currency, none in January: the statements
       -- multiply the cost (in national currency) by the note currency's
       -- factor, so such a line shows a loss when converted back. One in two
       -- hundred from March on keeps them in every conversion, while the
       -- demo's first month shows national-currency margins.
       coalesce(f_moeda, case when dia_sorteado < date '2026-03-01' or pg_temp.p(j, 5, 1000) < 995 then 1
                              when pg_temp.p(j, 5, 1000) < 998 then 2 else 3 end) as moeda,
       coalesce(f_categoria, case when op <> 'V' then 1
                                  else (array[1,1,1,1,1,1,1,1,1,1,1,1,2,2,2,2,3,3,4,5])[1 + pg_temp.p(j, 6, 20)] end) as categoria,
       coalesce(f_situacao, case when op = 'V' and pg_temp.p(j, 7, 100) < 2 then 'C'
                                 when op = 'V' and pg_temp.p(j, 7, 100) < 3 then 'R' else 'N' end) as situacao,
       coalesce(f_sem_cliente, op = 'V' and pg_temp.p(j, 8, 1000) < 15) as sem_cliente,
       coalesce(f_sem_agente, pg_temp.p(j, 9, 100) < 1) as sem_agente,
       case when j <= 24 then f_motivo
            when op = 'D' and pg_temp.p(j, 10, 10) > 0 then 1 + pg_temp.p(j, 11, 4) end as motivo,
       case when j <= 24 then f_tabela
            when pg_temp.p(j, 12, 100) < 10 then null
            when pg_temp.p(j, 12, 100) < 12 then 6
            else 1 + pg_temp.p(j, 13, 5) end as tabela,
       f_hora as hora
  from o;

-- Notes and items are numbered in billing order, as an ERP stores them.
create temp table gen_nota3 as
select g.*,
       row_number() over (order by dia, j) as nota,
       sum(n_itens) over (order by dia, j) - n_itens as item0
  from gen_nota2 g;

-- Quotation of each currency on each day, as the notes were priced.
create temp table gen_cotacao as
select m.codigo_indice, d::date as dia,
       coalesce((select q.valor from ardel_fin.cotacao_indice q
                  where q.codigo_indice = m.codigo_indice and q.data <= d
                  order by q.data desc limit 1), 1) as cotacao
  from ardel_fin.indice m, generate_series(date '2025-12-25', date '2026-12-31', interval '1 day') d;

-- Orders of the sales notes and the bonus deliveries (nine in ten have one;
-- a bonus without an order takes part in no statement).
insert into ardel_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, codigo_representante,
                              sequencial_categoria_pedido, data_emissao, data_faturamento, sequencial_romaneio)
select 500000 + nota, empresa,
       case when not sem_cliente then 1 + pg_temp.p(j, 14, (select count(*)::int from gen_cliente)) end,
       case when not sem_agente then 1 + pg_temp.p(j, 15, 25) end,
       categoria,
       dia - pg_temp.p(j, 16, 10),
       dia,
       1000 + j / 10
  from gen_nota3
 where (op = 'V' or op = 'B' and j <> 24) and (j <= 24 or pg_temp.p(j, 17, 10) > 0);

insert into ardel_ven.nota_saida (sequencial_nota_saida, codigo_empresa, numero_nota_fiscal, serie_nota_fiscal,
                                  data_faturamento, operacao_categoria, situacao_nota, codigo_cliente,
                                  codigo_representante, sequencial_pedido, categoria_saida, codigo_indice,
                                  sequencial_tabela_preco, codigo_motivo_devolucao_venda)
select n.nota, n.empresa,
       row_number() over (partition by n.empresa order by n.dia, n.j),
       case n.op when 'D' then '2' when 'R' then '3' else '1' end,
       -- Returns on whole days; the rest at a time of day.
       case when n.op = 'D' then n.dia::timestamp
            else n.dia + coalesce(n.hora,
                        case when pg_temp.p(j, 18, 60) = 0 then interval '23:59:59'
                             else make_interval(hours => 7 + pg_temp.p(j, 19, 12),
                                                mins => pg_temp.p(j, 20, 60),
                                                secs => pg_temp.p(j, 22, 60)) end)
       end,
       n.op, n.situacao,
       coalesce(p.codigo_cliente,
                case when not n.sem_cliente then 1 + pg_temp.p(j, 14, (select count(*)::int from gen_cliente)) end),
       coalesce(p.codigo_representante, case when not n.sem_agente then 1 + pg_temp.p(j, 15, 25) end),
       p.sequencial_pedido,
       n.categoria, n.moeda, n.tabela, n.motivo
  from gen_nota3 n
  left join ardel_ven.pedido p on p.sequencial_pedido = 500000 + n.nota
 order by n.nota;

------------------------------------------------------------------------------
-- Items.
------------------------------------------------------------------------------

insert into ardel_ven.item_nota_saida (
    sequencial_item_nota, sequencial_nota_saida, sequencial_produto,
    quantidade_unitaria, quantidade_peso, valor_produto_item, comissao, valor_frete,
    valor_icms, icms_st, valor_ipi, valor_pis, valor_cofins, desconto_item,
    despesas_acessorias, quantidade_devolvida, peso_devolvido)
with it as (
    select n.j, n.nota, n.op, n.moeda, n.categoria, n.dia,
           n.antes + k as i, n.item0 + k as item,
           g.seq, g.unidade, g.preco, g.ipi, c.cotacao
      from gen_nota3 n
      cross join lateral generate_series(1, n.n_itens) k
      join gen_produto g on g.pr = 1 + pg_temp.p(n.antes + k, 30, 200)
      join gen_cotacao c on c.codigo_indice = n.moeda and c.dia = n.dia
), q as (
    select it.*,
           -- A return or a bonus is a part of what a sale carries.
           case when categoria = 4 then 0
                when unidade = 'KG' and op in ('D', 'B') then 1 + pg_temp.p(i, 31, 12)
                when unidade = 'KG' then 1 + pg_temp.p(i, 31, 40)
                when op in ('D', 'B') then 1 + pg_temp.p(i, 31, 40)
                else 1 + pg_temp.p(i, 31, 120) end as unidades,
           (5 + pg_temp.p(i, 32, 200)) / 10.0 as kg_por_unidade
      from it
), v as (
    select q.*,
           case when categoria = 4 then 0 else round(unidades * kg_por_unidade, 3) end as peso,
           case when categoria = 4 then round(10 + pg_temp.p(i, 33, 20000) / 100.0, 2)
                -- List price give or take 10 %; one item in forty is a
                -- clearance sold at 55 % to 70 % of it, below cost.
                else round(case when unidade in ('UN', 'CX') then unidades else unidades * kg_por_unidade end
                           * preco
                           * case when pg_temp.p(i, 43, 40) = 0 then 0.55 + pg_temp.p(i, 34, 150) / 1000.0
                                  else 0.9 + pg_temp.p(i, 34, 200) / 1000.0 end
                           / cotacao, 2)
           end as valor
      from q
)
select item, nota, seq,
       unidades, peso, valor,
       round(valor * pg_temp.p(i, 35, 50) / 1000.0, 2),                          -- commission 0 to 5 %
       case when pg_temp.p(i, 36, 3) = 0 then 0 else round(valor * pg_temp.p(i, 37, 30) / 1000.0, 2) end,
       round(valor * case when pg_temp.p(i, 38, 3) = 0 then 0.18 else 0.12 end, 2),
       case when pg_temp.p(i, 39, 10) = 0 then round(valor * 0.05, 2)
            when pg_temp.p(i, 39, 10) < 5 then null else 0 end,
       round(valor * ipi, 2),
       round(valor * 0.0165, 2),
       round(valor * 0.076, 2),
       case when pg_temp.p(i, 40, 5) = 0 then round(valor * 0.02, 2) when pg_temp.p(i, 40, 5) = 1 then null else 0 end,
       case when pg_temp.p(i, 41, 20) = 0 then 10.00 else 0 end,
       case when op = 'D' then case when pg_temp.p(i, 42, 100) = 0 then 0 else unidades end end,
       case when op = 'D' then case when pg_temp.p(i, 42, 100) = 0 then 0 else peso end end
  from v
 order by item;

-- What each order asked for: the items billed on its note.
insert into ardel_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,
                                   quantidade, peso, preco_unitario)
select i.sequencial_item_nota, n.sequencial_pedido, i.sequencial_produto,
       i.quantidade_unitaria, i.quantidade_peso,
       case when i.quantidade_unitaria > 0 then round(i.valor_produto_item / i.quantidade_unitaria, 4) else 0 end
  from ardel_ven.item_nota_saida i
  join ardel_ven.nota_saida n on n.sequencial_nota_saida = i.sequencial_nota_saida
 where n.sequencial_pedido is not null;

------------------------------------------------------------------------------
-- Receivable titles of the sales notes: 1 to 3 instalments, 30 days apart.
------------------------------------------------------------------------------

create temp table gen_titulo as
select n.sequencial_nota_saida as nota, n.codigo_empresa, n.codigo_cliente, n.data_faturamento,
       t.k, 1 + pg_temp.p(n.sequencial_nota_saida::bigint, 50, 3) as parcelas,
       s.total
  from ardel_ven.nota_saida n
  join (select sequencial_nota_saida, sum(valor_produto_item) as total
          from ardel_ven.item_nota_saida group by 1) s using (sequencial_nota_saida)
  cross join lateral generate_series(1, 1 + pg_temp.p(n.sequencial_nota_saida::bigint, 50, 3)) t(k)
 where n.operacao_categoria = 'V' and n.situacao_nota = 'N' and n.codigo_cliente is not null;

insert into ardel_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_cliente,
                                      data_emissao, data_vencimento_original, valor)
select nota * 10 + k, codigo_empresa, codigo_cliente, data_faturamento,
       date_trunc('day', data_faturamento) + make_interval(days => 30 * k + pg_temp.p(nota::bigint * 10 + k, 51, 5)),
       round(total / parcelas, 2)
  from gen_titulo;

insert into ardel_fin.relacionamento_titulo_receber (sequencial_nota_saida, sequencial_titulo_receber)
select nota, nota * 10 + k from gen_titulo;

do $$
declare
    r record;
begin
    for r in select * from gen_indice loop
        execute r.def;
    end loop;
    for r in select * from gen_fk loop
        execute format('alter table %s add constraint %I %s', r.tabela, r.conname, r.def);
    end loop;
end $$;

commit;

vacuum analyze;
