/*PRG# 8906*/
--#import rounding
-- Billing summary by product line of the synthetic report: each product's
-- net the sum of its rounded rows.
--#define product_net sum(round(round(n, 3), ${money_places}))
--#define returns_net_digits 2
--#include billing_summary
SELECT
--#include billing_summary_columns
