cfg AS ${materialized} (
  SELECT c.codigo_pais_empresa, c.moeda_nacional FROM ardel.config_ardel c
),
--#include ${currency}
alm AS ${materialized} (
  SELECT a.codigo_almoxarifado, a.nome FROM ardel_mat.almoxarifado a
   WHERE a.codigo_almoxarifado = CAST(:codigo_almoxarifado AS numeric)
),
