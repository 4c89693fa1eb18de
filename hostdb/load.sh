#!/usr/bin/env bash
# load.sh <database>: creates the database when missing and (re)creates every
# schema object of the host ERP in it. Loads no demo data.
# Server from the libpq variables (PGHOST, PGPORT, PGUSER); the password of
# the role ardel_user comes from ARDEL_ROLE_PASSWORD and is stored hashed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
case "${1:-}" in
  -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
esac

db="${1:?usage: load.sh <database>}"
if [ -z "${ARDEL_ROLE_PASSWORD:-}" ]; then
  echo "load.sh: ARDEL_ROLE_PASSWORD is not set" >&2
  exit 2
fi

psql_admin() { psql -X -q -v ON_ERROR_STOP=1 -d postgres "$@"; }

exists="$(psql_admin -At -v db="$db" <<'SQL'
select count(*) from pg_database where datname = :'db';
SQL
)"
if [ "$exists" = 0 ]; then
  psql_admin -v db="$db" <<'SQL'
select format('create database %I', :'db') \gexec
SQL
fi

# The password is never statement text (a server that logs statements would
# keep it): psql reads it from the environment and sends it as COPY data,
# base64 so that no character of it means anything to COPY; the server
# decodes and hashes it. It is in no file and no command-line argument.
psql -X -q -v ON_ERROR_STOP=1 -d "$db" -f "$here/schema.sql"
psql -X -q -v ON_ERROR_STOP=1 -d "$db" <<'SQL'
create temp table senha_entrada (b64 text);
\copy senha_entrada from program 'printf %s "$ARDEL_ROLE_PASSWORD" | base64 -w0'
insert into ardel.papel_senha (papel, hash)
select 'ardel_user', crypt(convert_from(decode(b64, 'base64'), 'UTF8'), gen_salt('bf', 8))
from senha_entrada;
drop table senha_entrada;
select format('grant connect on database %I to ardel_demo', current_database()) \gexec
-- The demo login may not turn statement logging off for the role call, so a
-- server that logs statements would keep the bound password: on this
-- database its statements are logged without their parameters. (Not the
-- grant of SET on the log settings: that would let the login stop logging
-- whatever it runs.)
select format('alter role ardel_demo in database %I set log_parameter_max_length = 0', current_database()) \gexec
SQL
echo "hostdb: schema loaded into $db"
