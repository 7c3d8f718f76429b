#!/bin/sh
# Records one run of the program for its floor:
#   record.sh VAULTMIX DECK DIR
# leaves in DIR the deck (vaultmix.dat), the report (vaultmix.out), standard
# output (console.bin), standard error (stderr.bin) and writes.inc: the exit
# status and every write and ftruncate of the run, in order, as strace saw
# them (file descriptor and size).
set -eu
vaultmix=$1 deck=$2 dir=$3
rm -rf "$dir"
mkdir -p "$dir"
cp "$deck" "$dir/vaultmix.dat"
status=0
(cd "$dir" && strace -qq -o trace.txt -e trace=write,ftruncate -e signal=none -s 0 \
   "$vaultmix" </dev/null >console.bin 2>stderr.bin) || status=$?
awk -v status="$status" '
  BEGIN { print "enum { FLOOR_STATUS = " status " };"; print "static const struct Op FLOOR_OPS[] = {" }
  /^(write|ftruncate)\(/ {
    kind = $1 ~ /^write/ ? "WRITE" : "TRUNCATE"
    fd = $1; gsub(/[^0-9]/, "", fd)
    size = kind == "WRITE" ? $NF : $2; gsub(/[^0-9]/, "", size)
    print "    {" kind ", " fd ", " size "},"
  }
  END { print "};" }' "$dir/trace.txt" >"$dir/writes.inc"
