/*PROG# 8588*/
-- The listed codes in one round trip: one row per code that names a
-- permitted company, at the code's place in the list (ordem), so the run
-- names the first code without a row as the form always has.
SELECT e.codigo_empresa,
       '(' || to_char(e.codigo_empresa, '09') || ') ' || e.razao_social AS razao_social,
       e.uf,
       l.ordem
  FROM unnest(CAST(:codigos_empresa AS text[])) WITH ORDINALITY AS l(codigo, ordem)
  JOIN ardel_fis.empresa e
    ON e.codigo_empresa = CASE WHEN trim(l.codigo) ~ '^[0-9]+$'
                               THEN CAST(trim(l.codigo) AS numeric) END
 WHERE e.codigo_empresa IN (SELECT p.codigo_empresa FROM ardel.empresas_permitidas p)
 ORDER BY l.ordem
