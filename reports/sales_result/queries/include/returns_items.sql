-- The item level of the returns statements, on the source rows src: the
-- unit measure, the gross sale (product, freight, ST+IPI and accessory
-- expenses), the cost total, and the net sale n, which deducts what a sale's
-- net deducts, so that a period's returns are set against its sales alike.
l1 AS (
  SELECT s.*,
         CASE WHEN s.unidade = 'KG' OR s.unidade IS NULL THEN s.peso ELSE s.quantidade END AS um,
         COALESCE(s.venda_bruta_temp, 0) + COALESCE(s.frete, 0) + COALESCE(s.stipi, 0) + COALESCE(s.despesas_acessorias, 0) AS venda_bruta
    FROM src s
), l2 AS (
  SELECT l1.*,
         round(l1.custo * l1.um, 4) AS custo_total,
         CASE WHEN l1.um = 0 THEN 0 WHEN l1.um IS NULL THEN NULL WHEN l1.venda_bruta = 0 THEN -COALESCE(l1.frete, 0) ELSE l1.venda_bruta - COALESCE(l1.frete, 0) - (COALESCE(l1.comissao, 0) + COALESCE(l1.icms, 0) + COALESCE(l1.pis_cofins, 0) + COALESCE(l1.stipi, 0) + COALESCE(l1.desconto, 0) + COALESCE(l1.despesas_acessorias, 0)) END AS n
    FROM l1 l1
),
