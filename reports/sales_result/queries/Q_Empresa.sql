/*PROG# 8588*/
SELECT e.codigo_empresa,
       '(' || to_char(e.codigo_empresa, '09') || ') ' || e.razao_social AS razao_social,
       e.uf
  FROM ardel_fis.empresa e
 WHERE e.codigo_empresa = CASE WHEN trim(CAST(:codigo_empresa AS text)) ~ '^[0-9]+$'
                               THEN CAST(trim(CAST(:codigo_empresa AS text)) AS numeric) END
   AND e.codigo_empresa IN (SELECT p.codigo_empresa FROM ardel.empresas_permitidas p)
 ORDER BY razao_social
