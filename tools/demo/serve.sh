#!/usr/bin/env bash
# Starts nginx serving FOLDER/www over HTTPS on 127.0.0.1:PORT with the
# certificates in CERTS, or stops it. Usage: serve.sh start|stop FOLDER [PORT CERTS]
set -euo pipefail
action=$1
root=$(cd "$2" && pwd)
if [ "$action" = stop ]; then
  [ -s "$root/nginx.pid" ] && kill "$(cat "$root/nginx.pid")" 2>/dev/null || true
  exit 0
fi
port=$3
certs=$(cd "$4" && pwd)
mkdir -p "$root/tmp"
sed -e "s#@ROOT@#$root#g" -e "s#@PORT@#$port#g" -e "s#@CERTS@#$certs#g" \
  "$(dirname "$0")/nginx.conf.in" > "$root/nginx.conf"
# As root nginx would hand requests to an unprivileged worker that may not read
# the files; serve them as the user who owns them.
[ "$(id -u)" -eq 0 ] && sed -i '1i user root;' "$root/nginx.conf"
nginx -p "$root" -c "$root/nginx.conf" -e "$root/error.log"
# With "daemon on" nginx returns once it listens, or fails to start.
