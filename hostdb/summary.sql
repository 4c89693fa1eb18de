-- What the demo database holds: counts, period, totals, and that the
-- functions answer. Run with psql on a loaded and generated database.
\set ON_ERROR_STOP 1
\pset footer off

\echo 'Rows per table'
select t.tabela, t.linhas
  from (values
    ('ardel_fis.empresa',                    (select count(*) from ardel_fis.empresa)),
    ('ardel_fin.representante',              (select count(*) from ardel_fin.representante)),
    ('ardel_fin.cliente',                    (select count(*) from ardel_fin.cliente)),
    ('ardel_ven.produto',                    (select count(*) from ardel_ven.produto)),
    ('ardel_ven.linha',                      (select count(*) from ardel_ven.linha)),
    ('ardel_mat.almoxarifado',               (select count(*) from ardel_mat.almoxarifado)),
    ('ardel_mat.custo_medio',                (select count(*) from ardel_mat.custo_medio)),
    ('ardel_fin.indice',                     (select count(*) from ardel_fin.indice)),
    ('ardel_fin.cotacao_indice',             (select count(*) from ardel_fin.cotacao_indice)),
    ('ardel_ven.tabela_preco',               (select count(*) from ardel_ven.tabela_preco)),
    ('ardel_ven.pedido',                     (select count(*) from ardel_ven.pedido)),
    ('ardel_ven.item_pedido',                (select count(*) from ardel_ven.item_pedido)),
    ('ardel_ven.nota_saida',                 (select count(*) from ardel_ven.nota_saida)),
    ('ardel_ven.item_nota_saida',            (select count(*) from ardel_ven.item_nota_saida)),
    ('ardel_fin.titulo_receber',             (select count(*) from ardel_fin.titulo_receber))
  ) t(tabela, linhas);

\echo 'Billed items by operation category and note situation'
select v.operacao_categoria as categoria, v.descricao_categoria as descricao,
       v.situacao_nota as situacao,
       count(*) as itens,
       min(v.data_faturamento)::date as de, max(v.data_faturamento)::date as ate
  from ardel_ven.v_relacao_faturamento v
 group by 1, 2, 3
 order by 1, 3;

\echo 'Sales of normal notes per company and currency (in the note currency)'
select v.codigo_empresa as empresa, i.cifra as moeda,
       count(*) as itens,
       sum(v.quantidade_peso) as peso,
       sum(v.valor_produto_item) as valor_produto,
       sum(v.valor_icms) as icms
  from ardel_ven.v_relacao_faturamento v
  join ardel_fin.indice i using (codigo_indice)
 where v.operacao_categoria = 'V' and v.situacao_nota = 'N'
 group by 1, 2
 order by 1, 2;

\echo 'Configuration and functions'
select c.moeda_nacional, c.codigo_pais_empresa, c.nomenclatura_registro_exterior,
       ardel_fin.valor_indice(2, '2026-06-15') as usd_em_15_06,
       ardel_fin.conversao_moedas2(1, 2, '2026-06-15', null) as brl_para_usd,
       ardel_fin.conversao_moedas2(3, 1, '2026-06-15', null) as eur_para_brl,
       ardel_mat.custo_medio_composto((select min(sequencial_produto) from ardel_ven.produto),
                                      '2026-06-15', 1, 1, null) as custo_exemplo,
       (select string_agg(codigo_empresa::text, ', ' order by codigo_empresa)
          from ardel.usuario_empresa where usuario = 'ardel_demo') as empresas_ardel_demo,
       pkg_erro.mensagem_erro('ERROR:  ARDEL-20001: Teste de mensagem.') as mensagem
  from ardel.config_ardel c;
