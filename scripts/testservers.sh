# The private Firebird servers of a test run, sourced by scripts/test.sh and
# scripts/test-windows.sh:
#   Firebird 3 and 4 for the tests at large, as VORDEX_TEST_FB_* and
#   VORDEX_TEST_FB4_*;
#   a second pair, VORDEX_TEST_FBAPART_* and VORDEX_TEST_FB4APART_*, for the
#   tests that hand a server a broken backup. Firebird 3.0.11 and 4.0.5 close
#   a cut backup's file descriptor twice when they restore it through the
#   services; a descriptor that another attachment opened in between goes with
#   it, and that attachment's reads fail ("Bad file descriptor", "File size is
#   less than expected") or the server aborts. Those tests run one at a time
#   (their CTest resource lock) on servers of their own.
#
#   test_servers_start DIR   starts the four, in folders under DIR
#   test_servers_stop DIR    stops them by their process ids

# Starts the server of version V in folder F; its variables, renamed from
# VORDEX_TEST_FB_ to PREFIX, go into this shell's environment.
test_server_start() { # V F PREFIX
  local out
  out=$(FBSERVER_VERSION=$1 "$root/scripts/fbserver.sh" start "$2")
  eval "${out//VORDEX_TEST_FB_/$3}"
}

test_servers_start() { # DIR
  test_server_start 3 "$1/fb" VORDEX_TEST_FB_
  test_server_start 4 "$1/fb4" VORDEX_TEST_FB4_
  test_server_start 3 "$1/fbapart" VORDEX_TEST_FBAPART_
  test_server_start 4 "$1/fb4apart" VORDEX_TEST_FB4APART_
}

test_servers_stop() { # DIR
  local d
  for d in fb fb4 fbapart fb4apart; do
    "$root/scripts/fbserver.sh" stop "$1/$d" || true
  done
}
