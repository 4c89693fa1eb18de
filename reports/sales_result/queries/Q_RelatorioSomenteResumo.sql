/*PRG# 8906*/
--#import rounding
-- Billing summary by product line of the summary-only report, the filters
-- first: each product's net rounded on the product, the returns' net of a
-- line to 3 decimals.
--#define product_net round(round(sum(n), 3), ${money_places})
--#define returns_net_digits 3
--#define client_column (SELECT concat(c.codigo_cliente, ' - ', c.razao_social) FROM ardel_fin.cliente c WHERE c.codigo_cliente = CAST(:codigo_cliente AS numeric))
--#include billing_summary
SELECT trim(session_user) AS usuario,
--#include filter_columns
--#include filter_columns_kinds
       CAST(:p_data_inicial AS timestamp) AS p_data_inicial, CAST(:p_data_final AS timestamp) AS p_data_final,
--#include billing_summary_columns
