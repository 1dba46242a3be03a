#!/usr/bin/env bash
# Placeholder until the private server lands: prints nothing to export.
case "${1:-}" in start|stop) exit 0;; *) echo "usage: $0 start|stop DIR" >&2; exit 2;; esac
