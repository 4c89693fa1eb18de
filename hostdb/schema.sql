-- Host ERP schema on PostgreSQL: the tables, views, functions and packages
-- the report module reads and calls. Loaded by load.sh into an empty or
-- earlier-loaded database (everything is dropped and made again).
-- Money, quantities, weights, rates and costs are numeric, never floating
-- point. Oracle packages are schemas named after the package.

\set ON_ERROR_STOP 1
set client_min_messages = warning;

drop schema if exists ardel, ardel_ven, ardel_fin, ardel_fis, ardel_mat,
    pkg_ardel, pkg_erro, pkg_inconsistencia_contabil, ardel_gen cascade;
drop view if exists public.dual;

create extension if not exists pgcrypto with schema public;

-- Roles are cluster-wide: made once, reused by every database of the server.
do $$
begin
    if not exists (select from pg_roles where rolname = 'ardel_user') then
        create role ardel_user nologin;
    end if;
    if not exists (select from pg_roles where rolname = 'ardel_demo') then
        create role ardel_demo login;
    end if;
end $$;

create schema ardel;
create schema ardel_ven;
create schema ardel_fin;
create schema ardel_fis;
create schema ardel_mat;
create schema pkg_ardel;
create schema pkg_erro;
create schema pkg_inconsistencia_contabil;

-- Oracle's one-row table.
create view public.dual as select 'X'::varchar(1) as dummy;

------------------------------------------------------------------------------
-- Session-private rows.
-- Rows that a database session writes for itself (handshake, IN-lists,
-- accounting inconsistencies) live in base tables with a session column;
-- the names the module uses are views that show and accept only the rows of
-- the calling session. The session key is a random token, remembered in the
-- setting ardel.sessao and in a registry of live backends, so another session
-- (superusers included, who bypass row security) cannot name it by chance,
-- and RESET/DISCARD does not lose the rows of a live session.
------------------------------------------------------------------------------

create unlogged table ardel.sessao_registro (
    sessao text primary key,
    pid integer not null,
    inicio timestamptz not null,
    registrado timestamptz not null default clock_timestamp(),
    unique (pid, inicio)
);

-- Base tables of the session-private views; cleaned of dead sessions' rows
-- by ardel.sessao_id() when a session first writes.
create unlogged table ardel.ardel_session_dados (
    sessao text not null,
    name text,
    c_value text,
    n_value numeric
);
create index on ardel.ardel_session_dados (sessao, name);

create unlogged table ardel.clausula_in_dados (
    sessao text not null,
    chave integer not null,
    numero numeric,
    data timestamp,
    caracter text
);
create index on ardel.clausula_in_dados (sessao, chave, numero);

create table ardel_fis.inconsistencia_contabilizacao_dados (
    id bigint generated always as identity primary key,
    sessao text not null,
    codigo_empresa numeric,
    data timestamp,
    chave numeric,
    especie text,
    documento text,
    descricao_erro text
);
create index on ardel_fis.inconsistencia_contabilizacao_dados (sessao);

-- What a failed accounting posting leaves for grava_inconsistencia to record.
create table ardel_fis.inconsistencia_pendente_dados (
    id bigint generated always as identity primary key,
    sessao text not null,
    codigo_empresa numeric,
    data timestamp,
    chave numeric,
    especie text,
    documento text,
    descricao_erro text
);
create index on ardel_fis.inconsistencia_pendente_dados (sessao);

-- The calling session's key; made (and registered) on first use.
create function ardel.sessao_id() returns text
language plpgsql volatile security definer
set search_path = pg_catalog, pg_temp
as $$
declare
    v_sessao text := nullif(current_setting('ardel.sessao', true), '');
    v_inicio timestamptz;
    v_agora timestamptz;
begin
    if v_sessao is not null then
        return v_sessao;
    end if;
    -- A fresh view of the live backends, taken after v_agora: a session
    -- registered before v_agora and missing from it is really gone.
    perform pg_stat_clear_snapshot();
    v_agora := clock_timestamp();
    select backend_start into v_inicio from pg_stat_activity where pid = pg_backend_pid();
    select r.sessao into v_sessao from ardel.sessao_registro r
     where r.pid = pg_backend_pid() and r.inicio = v_inicio;
    if v_sessao is null then
        -- Rows of sessions that are gone are nobody's any more. Rows another
        -- session is deleting right now are left to it (no waiting).
        delete from ardel.sessao_registro r
         where r.sessao in (select x.sessao from ardel.sessao_registro x
                             where x.registrado < v_agora
                               and not exists (select from pg_stat_activity a
                                                where a.pid = x.pid and a.backend_start = x.inicio)
                               for update skip locked);
        delete from ardel.ardel_session_dados d
         where d.ctid in (select x.ctid from ardel.ardel_session_dados x
                           where not exists (select from ardel.sessao_registro r where r.sessao = x.sessao)
                             for update skip locked);
        delete from ardel.clausula_in_dados d
         where d.ctid in (select x.ctid from ardel.clausula_in_dados x
                           where not exists (select from ardel.sessao_registro r where r.sessao = x.sessao)
                             for update skip locked);
        delete from ardel_fis.inconsistencia_contabilizacao_dados d
         where d.id in (select x.id from ardel_fis.inconsistencia_contabilizacao_dados x
                         where not exists (select from ardel.sessao_registro r where r.sessao = x.sessao)
                           for update skip locked);
        delete from ardel_fis.inconsistencia_pendente_dados d
         where d.id in (select x.id from ardel_fis.inconsistencia_pendente_dados x
                         where not exists (select from ardel.sessao_registro r where r.sessao = x.sessao)
                           for update skip locked);
        v_sessao := gen_random_uuid()::text;
        insert into ardel.sessao_registro (sessao, pid, inicio)
        values (v_sessao, pg_backend_pid(), v_inicio);
    end if;
    perform set_config('ardel.sessao', v_sessao, false);
    return v_sessao;
end $$;

alter table ardel.ardel_session_dados alter column sessao set default ardel.sessao_id();
alter table ardel.clausula_in_dados alter column sessao set default ardel.sessao_id();
alter table ardel_fis.inconsistencia_contabilizacao_dados alter column sessao set default ardel.sessao_id();
alter table ardel_fis.inconsistencia_pendente_dados alter column sessao set default ardel.sessao_id();

-- The filter reads the setting directly (a stable expression) so the
-- session column's index serves it; a session that never wrote sees nothing.
create view ardel.ardel_session as
    select name, c_value, n_value
      from ardel.ardel_session_dados
     where sessao = current_setting('ardel.sessao', true)
    with cascaded check option;

create view ardel.clausula_in as
    select chave, numero, data, caracter
      from ardel.clausula_in_dados
     where sessao = current_setting('ardel.sessao', true)
    with cascaded check option;

create view ardel_fis.inconsistencia_contabilizacao as
    select codigo_empresa, data, chave, especie, documento, descricao_erro
      from ardel_fis.inconsistencia_contabilizacao_dados
     where sessao = current_setting('ardel.sessao', true)
    with cascaded check option;

create view ardel_fis.inconsistencia_pendente as
    select codigo_empresa, data, chave, especie, documento, descricao_erro
      from ardel_fis.inconsistencia_pendente_dados
     where sessao = current_setting('ardel.sessao', true)
    with cascaded check option;

------------------------------------------------------------------------------
-- Configuration, companies, users' companies.
------------------------------------------------------------------------------

create table ardel.config_ardel (
    id boolean primary key default true check (id),  -- one row only
    moeda_nacional numeric not null,
    codigo_pais_empresa numeric not null,
    nomenclatura_registro_exterior text
);

create table ardel_fis.empresa (
    codigo_empresa numeric primary key,
    razao_social text not null,
    nome_fantasia text,
    uf text,
    cnpj text,
    logotipo bytea
);

-- Which database user may use which company.
create table ardel.usuario_empresa (
    usuario name not null,
    codigo_empresa numeric not null references ardel_fis.empresa,
    primary key (usuario, codigo_empresa)
);

-- The session user, not current_user: after SET ROLE ardel_user the
-- current user is the role, but permissions belong to the login.
create view ardel.empresas_permitidas as
    select codigo_empresa
      from ardel.usuario_empresa
     where usuario = session_user;

create function ardel.permissao_empresa(p_codigo_empresa numeric) returns numeric
language sql stable
as $$
    select case when exists (select from ardel.empresas_permitidas u
                              where u.codigo_empresa = p_codigo_empresa)
                then 1::numeric else 0::numeric end
$$;

------------------------------------------------------------------------------
-- Masters.
------------------------------------------------------------------------------

create table ardel_fin.indice (
    codigo_indice numeric primary key,
    cifra text not null,
    descricao text not null
);

-- Quotation of a currency on a day, in units of the national currency.
create table ardel_fin.cotacao_indice (
    codigo_indice numeric not null references ardel_fin.indice,
    data date not null,
    valor numeric not null check (valor > 0),
    primary key (codigo_indice, data) include (valor)
);

create table ardel_fin.representante (
    codigo_representante numeric primary key,
    razao_social text not null,
    uf text
);

create table ardel_fin.regiao_venda (
    sequencial_regiao_venda numeric primary key,
    nome text not null
);

create table ardel_fin.tipo_cliente (
    sequencial_tipo_cliente numeric primary key,
    codigo_tipo_cliente numeric not null unique,
    descricao text not null
);

create table ardel_ven.entidade (
    id_entidade numeric primary key,
    nome text not null
);

-- A head office has cgc = cgc_matriz; its branches share its cgc_matriz;
-- a client outside any group has no cgc_matriz.
create table ardel_fin.cliente (
    codigo_cliente numeric primary key,
    id_entidade numeric not null references ardel_ven.entidade,
    razao_social text not null,
    nome_fantazia text,
    cgc text,
    cgc_matriz text,
    sequencial_tipo_cliente numeric references ardel_fin.tipo_cliente,
    sequencial_regiao_venda numeric references ardel_fin.regiao_venda,
    uf text
);
create index on ardel_fin.cliente (cgc_matriz);
create index on ardel_fin.cliente (cgc);

create table ardel_ven.linha (
    sequencial_linha numeric primary key,
    codigo_linha text not null unique,
    descricao text not null
);

create table ardel_ven.produto (
    sequencial_produto numeric primary key,
    codigo_produto text not null unique,
    descricao text not null,
    sequencial_linha numeric not null references ardel_ven.linha,
    codigo_unidade_medida text   -- 'UN', 'KG', ... or none
);
create index on ardel_ven.produto (sequencial_linha);

create table ardel_mat.almoxarifado (
    codigo_almoxarifado numeric primary key,
    nome text not null,
    ativo numeric not null default 1 check (ativo in (0, 1))
);

-- Average composed unit cost of a product from a day on, per company and
-- warehouse.
create table ardel_mat.custo_medio (
    codigo_empresa numeric not null references ardel_fis.empresa,
    codigo_almoxarifado numeric not null references ardel_mat.almoxarifado,
    sequencial_produto numeric not null references ardel_ven.produto,
    data date not null,
    custo_medio_composto numeric not null,
    primary key (sequencial_produto, codigo_empresa, codigo_almoxarifado, data) include (custo_medio_composto)
);

create table ardel_ven.categoria_pedido (
    sequencial_categoria_pedido numeric primary key,
    descricao text not null,
    nota_complemento numeric not null default 0 check (nota_complemento in (0, 1)),
    ativa numeric not null default 1 check (ativa in (0, 1))
);

-- Operation category of a note: V sale, R transfer, B bonus, D return, ...
create table ardel_ven.categoria_operacao (
    operacao_categoria text primary key,
    descricao_categoria text not null
);

create table ardel_ven.tabela_preco (
    sequencial_tabela_preco numeric primary key,
    numero_tabela text not null,
    descricao text not null,
    cancelado numeric not null default 0 check (cancelado in (0, 1))
);
create index on ardel_ven.tabela_preco (numero_tabela);

create table ardel_ven.motivo_devolucao_venda (
    codigo_motivo_devolucao_venda numeric primary key,
    descricao text not null,
    quebra_peso numeric not null default 0
);

------------------------------------------------------------------------------
-- Orders and billed notes.
------------------------------------------------------------------------------

create table ardel_ven.pedido (
    sequencial_pedido numeric primary key,
    codigo_empresa numeric not null references ardel_fis.empresa,
    codigo_cliente numeric references ardel_fin.cliente,
    codigo_representante numeric references ardel_fin.representante,
    sequencial_categoria_pedido numeric references ardel_ven.categoria_pedido,
    data_emissao timestamp not null,
    data_faturamento timestamp,
    sequencial_romaneio numeric
);
create index on ardel_ven.pedido (codigo_cliente);
create index on ardel_ven.pedido (codigo_representante);

create table ardel_ven.item_pedido (
    sequencial_item_pedido numeric primary key,
    sequencial_pedido numeric not null references ardel_ven.pedido,
    sequencial_produto numeric not null references ardel_ven.produto,
    quantidade numeric not null default 0,
    peso numeric not null default 0,
    preco_unitario numeric not null default 0
);
create index on ardel_ven.item_pedido (sequencial_pedido);
create index on ardel_ven.item_pedido (sequencial_produto);

-- Note header. situacao_nota: N normal, C cancelled, R returned.
-- Sales carry the time of billing; returns are stored on whole days.
create table ardel_ven.nota_saida (
    sequencial_nota_saida numeric primary key,
    codigo_empresa numeric not null references ardel_fis.empresa,
    numero_nota_fiscal numeric not null,
    serie_nota_fiscal text not null,
    data_faturamento timestamp not null,
    operacao_categoria text not null references ardel_ven.categoria_operacao,
    situacao_nota text not null default 'N' check (situacao_nota in ('N', 'C', 'R')),
    codigo_cliente numeric references ardel_fin.cliente,
    codigo_representante numeric references ardel_fin.representante,
    sequencial_pedido numeric references ardel_ven.pedido,
    categoria_saida numeric references ardel_ven.categoria_pedido,
    codigo_indice numeric not null references ardel_fin.indice,
    sequencial_tabela_preco numeric references ardel_ven.tabela_preco,
    codigo_motivo_devolucao_venda numeric references ardel_ven.motivo_devolucao_venda
);
create index on ardel_ven.nota_saida (data_faturamento);
create index on ardel_ven.nota_saida (codigo_empresa, data_faturamento);
create index on ardel_ven.nota_saida (codigo_representante, data_faturamento);
create index on ardel_ven.nota_saida (codigo_cliente, data_faturamento);
create index on ardel_ven.nota_saida (sequencial_pedido);

create table ardel_ven.item_nota_saida (
    sequencial_item_nota numeric primary key,
    sequencial_nota_saida numeric not null references ardel_ven.nota_saida,
    sequencial_produto numeric not null references ardel_ven.produto,
    quantidade_unitaria numeric,
    quantidade_peso numeric,
    valor_produto_item numeric,
    comissao numeric,
    valor_frete numeric,
    valor_icms numeric,
    icms_st numeric,
    valor_ipi numeric,
    valor_pis numeric,
    valor_cofins numeric,
    desconto_item numeric,
    despesas_acessorias numeric,
    quantidade_devolvida numeric,
    peso_devolvido numeric
);
create index on ardel_ven.item_nota_saida (sequencial_nota_saida);
create index on ardel_ven.item_nota_saida (sequencial_produto);

create table ardel_fin.titulo_receber (
    sequencial_titulo_receber numeric primary key,
    codigo_empresa numeric not null references ardel_fis.empresa,
    codigo_cliente numeric references ardel_fin.cliente,
    data_emissao timestamp not null,
    data_vencimento_original timestamp not null,
    valor numeric not null
);

create table ardel_fin.relacionamento_titulo_receber (
    sequencial_nota_saida numeric not null references ardel_ven.nota_saida,
    sequencial_titulo_receber numeric not null references ardel_fin.titulo_receber,
    primary key (sequencial_nota_saida, sequencial_titulo_receber)
);
create index on ardel_fin.relacionamento_titulo_receber (sequencial_titulo_receber);

-- One row per billed note item.
create view ardel_ven.v_relacao_faturamento as
select
    i.sequencial_item_nota,
    n.sequencial_nota_saida,
    n.operacao_categoria,
    co.descricao_categoria,
    n.codigo_empresa,
    e.razao_social                  as razao_social_empresa,
    n.data_faturamento,
    n.numero_nota_fiscal,
    n.serie_nota_fiscal,
    n.situacao_nota,
    n.codigo_representante,
    r.razao_social                  as razao_social_representante,
    n.codigo_cliente,
    c.razao_social                  as razao_social_cliente,
    c.nome_fantazia                 as nome_fantasia_cliente,
    c.cgc                           as cgc_cliente,
    c.cgc_matriz                    as cgc_matriz_cliente,
    ent.nome                        as nome_entidade_cliente,
    c.sequencial_regiao_venda,
    c.sequencial_tipo_cliente,
    n.sequencial_pedido,
    n.categoria_saida,
    n.codigo_indice,
    n.sequencial_tabela_preco,
    tp.numero_tabela,
    n.codigo_motivo_devolucao_venda,
    i.sequencial_produto,
    p.codigo_produto,
    p.descricao                     as descricao_produto,
    p.codigo_unidade_medida,
    p.sequencial_linha,
    l.codigo_linha,
    i.quantidade_unitaria,
    i.quantidade_peso,
    i.valor_produto_item,
    i.comissao,
    i.valor_frete,
    i.valor_icms,
    i.icms_st,
    i.valor_ipi,
    i.valor_pis,
    i.valor_cofins,
    i.desconto_item,
    i.despesas_acessorias,
    i.quantidade_devolvida,
    i.peso_devolvido
from ardel_ven.item_nota_saida i
join ardel_ven.nota_saida n on n.sequencial_nota_saida = i.sequencial_nota_saida
join ardel_fis.empresa e on e.codigo_empresa = n.codigo_empresa
join ardel_ven.categoria_operacao co on co.operacao_categoria = n.operacao_categoria
join ardel_ven.produto p on p.sequencial_produto = i.sequencial_produto
join ardel_ven.linha l on l.sequencial_linha = p.sequencial_linha
left join ardel_fin.representante r on r.codigo_representante = n.codigo_representante
left join ardel_fin.cliente c on c.codigo_cliente = n.codigo_cliente
left join ardel_ven.entidade ent on ent.id_entidade = c.id_entidade
left join ardel_ven.tabela_preco tp on tp.sequencial_tabela_preco = n.sequencial_tabela_preco;

------------------------------------------------------------------------------
-- Currency and cost functions. The report calls them once per source row,
-- so each is one SQL statement over an index-only lookup, planned once per
-- calling statement (a lookup cannot be inlined: the planner inlines only
-- bare expressions without sub-selects).
------------------------------------------------------------------------------

-- A currency's quotation on a day: the last one on or before it. The
-- national currency is always 1. Null before the first quotation.
create function ardel_fin.valor_indice(p_codigo_indice numeric, p_data timestamp)
returns numeric
language sql stable parallel safe
as $$
    select case
        when p_codigo_indice is null or p_data is null then null
        when p_codigo_indice = (select c.moeda_nacional from ardel.config_ardel c) then 1::numeric
        else (select q.valor
                from ardel_fin.cotacao_indice q
               where q.codigo_indice = p_codigo_indice
                 and q.data <= p_data
               order by q.data desc
               limit 1)
    end
$$;

-- Factor that turns an amount in p_origem into p_destino: at the
-- quotations of p_data, or, when p_valor is given, at p_valor as the
-- destination's quotation (the origin at its quotation of today).
-- Equal currencies give 1; a missing quotation gives null.
-- Callers that price many items compute it once per currency, in a subquery
-- the planner keeps apart (a grouped one), not per item.
create function ardel_fin.conversao_moedas2(p_origem numeric, p_destino numeric,
                                            p_data timestamp, p_valor numeric)
returns numeric
language sql stable parallel safe
as $$
    select case
        when p_origem = p_destino then 1::numeric
        when p_valor is not null then
            ardel_fin.valor_indice(p_origem, current_date::timestamp) / nullif(p_valor, 0)
        else
            ardel_fin.valor_indice(p_origem, p_data) / nullif(ardel_fin.valor_indice(p_destino, p_data), 0)
    end
$$;

-- Average composed unit cost of a product on a day, for a company and
-- warehouse: the last cost on or before the day; null before the first.
-- The weight is accepted for the callers' sake; costs here are per unit of
-- the product's own measure.
create function ardel_mat.custo_medio_composto(p_sequencial_produto numeric, p_data timestamp,
                                               p_codigo_empresa numeric, p_codigo_almoxarifado numeric,
                                               p_peso numeric)
returns numeric
language sql stable parallel safe
as $$
    select (select c.custo_medio_composto
              from ardel_mat.custo_medio c
             where c.sequencial_produto = p_sequencial_produto
               and c.codigo_empresa = p_codigo_empresa
               and c.codigo_almoxarifado = p_codigo_almoxarifado
               and c.data <= p_data
             order by c.data desc
             limit 1)
$$;

-- The same rule for a whole period at once, for statements that price many
-- items: per product and company of the warehouse, the intervals
-- [data_inicio, data_fim) (data_fim null: open) in which
-- custo_medio_composto gives custo_medio_composto, for every instant of the
-- billing days p_data_inicial .. p_data_final (the last day whole). Before a
-- product's first cost there is no interval, as the scalar function gives
-- null there. A single SELECT, so the planner inlines it into the statement
-- that joins it.
create function ardel_mat.custo_medio_composto_periodo(p_codigo_almoxarifado numeric,
                                                       p_data_inicial timestamp,
                                                       p_data_final timestamp)
returns table (sequencial_produto numeric, codigo_empresa numeric,
               data_inicio timestamp, data_fim timestamp, custo_medio_composto numeric)
language sql stable parallel safe
as $$
    select i.sequencial_produto, i.codigo_empresa, i.data_inicio, i.data_fim, i.custo_medio_composto
      from (select c.sequencial_produto, c.codigo_empresa,
                   c.data::timestamp as data_inicio,
                   (lead(c.data) over (partition by c.sequencial_produto, c.codigo_empresa
                                           order by c.data))::timestamp as data_fim,
                   c.custo_medio_composto
              from ardel_mat.custo_medio c
             where c.codigo_almoxarifado = p_codigo_almoxarifado) i
     where (i.data_fim is null or i.data_fim > p_data_inicial)
       and i.data_inicio < date_trunc('day', p_data_final) + interval '1 day'
$$;

-- The same intervals folded to one row per product and company: the starts
-- in ascending order and the cost from each start on. The cost at instant t
-- is custos[width_bucket(t, inicios)] (bucket 0, before the first start, is
-- null), a binary search on one equality-joined row instead of a join whose
-- every item meets every interval of its product. The starts kept are the
-- last one on or before the period's start and those after it up to the
-- period's end. Built without a window function: a window in the inlined
-- subquery keeps the planner from joining it inside parallel workers.
create function ardel_mat.custo_medio_composto_faixas(p_codigo_almoxarifado numeric,
                                                      p_data_inicial timestamp,
                                                      p_data_final timestamp)
returns table (sequencial_produto numeric, codigo_empresa numeric,
               inicios timestamp[], custos numeric[])
language sql stable parallel safe
as $$
    select c.sequencial_produto, c.codigo_empresa,
           array_agg(c.data::timestamp order by c.data),
           array_agg(c.custo_medio_composto order by c.data)
      from ardel_mat.custo_medio c
      left join (select distinct on (d.sequencial_produto, d.codigo_empresa)
                        d.sequencial_produto, d.codigo_empresa, d.data
                   from ardel_mat.custo_medio d
                  where d.codigo_almoxarifado = p_codigo_almoxarifado
                    and d.data <= p_data_inicial
                  order by d.sequencial_produto, d.codigo_empresa, d.data desc) u
        on u.sequencial_produto = c.sequencial_produto
       and u.codigo_empresa = c.codigo_empresa
     where c.codigo_almoxarifado = p_codigo_almoxarifado
       and c.data < date_trunc('day', p_data_final) + interval '1 day'
       and (u.data is null or c.data >= u.data)
     group by c.sequencial_produto, c.codigo_empresa
$$;

------------------------------------------------------------------------------
-- Session set-up: role, national-language parameters, current company.
------------------------------------------------------------------------------

create table ardel.papel_senha (
    papel name primary key,
    hash text not null
);

-- Checks the role password; on success makes the login a member of
-- ardel_user (unless it already may use it) inside the caller's
-- transaction. Returns whether it granted.
create function ardel.papel_habilitar(p_senha text) returns boolean
language plpgsql volatile security definer
set search_path = pg_catalog, public, pg_temp
as $$
declare
    v_hash text;
begin
    select hash into v_hash from ardel.papel_senha where papel = 'ardel_user';
    if v_hash is null or p_senha is null or crypt(p_senha, v_hash) <> v_hash then
        raise exception 'ARDEL-20001: Senha do papel ARDEL_USER inválida.'
            using errcode = '28P01';
    end if;
    if pg_has_role(session_user, 'ardel_user', 'MEMBER') then
        return false;
    end if;
    execute format('grant ardel_user to %I', session_user);
    return true;
end $$;

create function ardel.papel_concluir() returns void
language plpgsql volatile security definer
set search_path = pg_catalog, pg_temp
as $$
begin
    execute format('revoke ardel_user from %I', session_user);
end $$;

-- Enables ardel_user for this session only: the membership that SET ROLE
-- needs exists only inside this call's transaction, so no other session of
-- the same login ever sees it, and later SET ROLE attempts fail.
create function ardel.set_role_ardel_user(p_senha text) returns void
language plpgsql volatile
set search_path = pg_catalog, pg_temp
as $$
declare
    v_concedeu boolean;
begin
    v_concedeu := ardel.papel_habilitar(p_senha);
    set role ardel_user;
    if v_concedeu then
        perform ardel.papel_concluir();
    end if;
end $$;

-- Dates travel as day/month/year text.
create procedure ardel.set_nls_parameters()
language plpgsql
as $$
begin
    perform set_config('datestyle', 'ISO, DMY', false);
end $$;

create procedure pkg_ardel.set_empresa(p_empresa numeric)
language plpgsql
as $$
begin
    perform set_config('ardel.empresa', coalesce(p_empresa::text, ''), false);
end $$;

create function pkg_ardel.get_empresa() returns numeric
language sql stable
as $$
    select nullif(current_setting('ardel.empresa', true), '')::numeric
$$;

------------------------------------------------------------------------------
-- Error wording.
------------------------------------------------------------------------------

-- Raw server error text in, the text the user reads out. Business errors
-- are raised as 'ARDEL-20nnn: text' (Oracle's 'ORA-20nnn: text' too).
create function pkg_erro.mensagem_erro(p_mensagem text) returns text
language plpgsql immutable
as $$
declare
    v text := p_mensagem;
    v_detalhe text;
    v_nome text;
    m text[];
begin
    if v is null then
        return null;
    end if;
    v_detalhe := substring(v from 'DETAIL:\s+([^\n]*)');

    m := regexp_match(v, '(?:ARDEL|ORA)-20[0-9]{3}:\s*([^\n]*)');
    if m is not null then
        return btrim(m[1]);
    end if;

    if v ~* 'duplicate key value violates unique constraint|ORA-00001' then
        v_nome := substring(v from 'unique constraint "([^"]+)"');
        return 'Registro já cadastrado.'
            || coalesce(' ' || substring(v_detalhe from '^Key (.*) already exists'), '')
            || coalesce(E'\n(restrição ' || v_nome || ')', '');
    end if;

    if v ~* 'update or delete on table .* violates foreign key constraint|ORA-02292' then
        v_nome := substring(v from 'foreign key constraint "([^"]+)"');
        return 'Registro não pode ser excluído ou alterado: existem registros dependentes.'
            || coalesce(E'\n(restrição ' || v_nome || ')', '');
    end if;

    if v ~* 'insert or update on table .* violates foreign key constraint|ORA-02291' then
        v_nome := substring(v from 'foreign key constraint "([^"]+)"');
        return 'Registro relacionado não encontrado.'
            || coalesce(' ' || substring(v_detalhe from '^Key (.*) is not present'), '')
            || coalesce(E'\n(restrição ' || v_nome || ')', '');
    end if;

    if v ~* 'permission denied|ORA-01031' then
        v_nome := substring(v from 'permission denied for [a-z ]+ ([^\s]+)');
        return 'Usuário sem permissão para esta operação'
            || coalesce(' (' || v_nome || ')', '') || '.';
    end if;

    if v ~* 'server closed the connection|no connection to the server|connection to server .* failed|could not connect to server|terminating connection|could not receive data from server|could not send data to server|lost synchronization|ORA-03113|ORA-03114' then
        return 'A conexão com o banco de dados foi perdida. Feche o relatório e conecte-se novamente.';
    end if;

    return v;
end $$;

------------------------------------------------------------------------------
-- Accounting inconsistencies.
------------------------------------------------------------------------------

-- Records what the failed posting of this session left pending.
create procedure pkg_inconsistencia_contabil.grava_inconsistencia()
language plpgsql
as $$
begin
    insert into ardel_fis.inconsistencia_contabilizacao
        (codigo_empresa, data, chave, especie, documento, descricao_erro)
    select codigo_empresa, data, chave, especie, documento, descricao_erro
      from ardel_fis.inconsistencia_pendente;
end $$;

-- Clears the posting's pending state of this session.
create procedure pkg_inconsistencia_contabil.zera_inconsistencia()
language plpgsql
as $$
begin
    delete from ardel_fis.inconsistencia_pendente;
end $$;

------------------------------------------------------------------------------
-- Privileges: ardel_user holds what the module needs; a login gets them by
-- enabling the role with its password (ardel.set_role_ardel_user).
------------------------------------------------------------------------------

revoke all on all functions in schema ardel from public;
revoke all on all tables in schema ardel from public;
revoke all on ardel.papel_senha, ardel.sessao_registro from ardel_user;

grant usage on schema ardel, ardel_ven, ardel_fin, ardel_fis, ardel_mat,
    pkg_ardel, pkg_erro, pkg_inconsistencia_contabil to ardel_user;
grant usage on schema ardel to public;
grant execute on function ardel.set_role_ardel_user(text),
    ardel.papel_habilitar(text), ardel.papel_concluir() to public;
grant select on public.dual to public;

grant select on all tables in schema ardel_ven, ardel_fin, ardel_fis, ardel_mat to ardel_user;
grant select on ardel.config_ardel, ardel.empresas_permitidas to ardel_user;
grant select, insert, update, delete on ardel.ardel_session, ardel.clausula_in,
    ardel_fis.inconsistencia_contabilizacao, ardel_fis.inconsistencia_pendente to ardel_user;
revoke all on ardel_fis.inconsistencia_contabilizacao_dados,
    ardel_fis.inconsistencia_pendente_dados from ardel_user;
grant execute on all functions in schema ardel_fin, ardel_mat, pkg_ardel, pkg_erro to ardel_user;
grant execute on function ardel.permissao_empresa(numeric), ardel.sessao_id() to ardel_user;
grant execute on procedure ardel.set_nls_parameters(), pkg_ardel.set_empresa(numeric),
    pkg_inconsistencia_contabil.grava_inconsistencia(),
    pkg_inconsistencia_contabil.zera_inconsistencia() to ardel_user;
