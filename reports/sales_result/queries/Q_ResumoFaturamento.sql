/*PRG# 8906*/
--#import rounding
-- Billing summary by product line of the synthetic report: the returns' net
-- with every deduction, each product's net the sum of its rounded rows.
--#define returns_net l1.ic * (l1.v0 - l1.com0 - l1.icms0 - l1.pc0 - l1.dsc0)
--#define product_net sum(round(round(n, 3), ${money_places}))
--#define returns_net_digits 2
--#include billing_summary
SELECT
--#include billing_summary_columns
