#!/bin/bash
# Runs a command of an installed copy as on a user's machine, where no source or build
# tree lies: in a mount namespace of its own, every tree named in QV_VERSTECKEN
# (blank-separated) is covered by an empty folder, and only INSTALLATION is put back
# at its own path, so the command and its paths stay as they are and a program that
# reaches for the tree it was built from finds nothing there.
#
#   QV_VERSTECKEN="TREE..." ohne_quellbaum.sh INSTALLATION COMMAND [ARG...]
#
# COMMAND runs as the calling user. Files of a covered tree that COMMAND needs (a
# script of its own) must be copied out first. Ends with COMMAND's exit code, or with
# 77 (a skip) and the reason where this machine lets no one make such a namespace.
set -u
installation=$(realpath "$1")
shift
if ! unshare --map-root-user --mount true 2>/dev/null; then
  echo "SPRUNG  ohne Quellbaum: kein eigener Mount-Namensraum auf diesem Rechner (unshare --map-root-user --mount)"
  exit 77
fi
# The namespace's root lets the mounts happen; the command then runs under the
# caller's own user id again (a nested user namespace), without that root's rights.
exec unshare --map-root-user --mount bash -c '
  set -eu
  installation=$1 wer=$2 gruppe=$3
  shift 3
  halt=$(mktemp -d)
  mount --bind "$installation" "$halt"
  for baum in ${QV_VERSTECKEN:?keine Baeume zu verstecken}; do
    # A tree inside one covered before is covered with it.
    if [ -d "$baum" ]; then mount -t tmpfs -o mode=755 qv-versteckt "$baum"; fi
  done
  mkdir -p "$installation"
  mount --bind "$halt" "$installation"
  umount "$halt" && rmdir "$halt"
  # The working folder is taken anew by its path: one inside a covered tree is gone.
  cd -- "$PWD" 2>/dev/null || cd /
  for baum in $QV_VERSTECKEN; do
    [ ! -e "$baum/CMakeLists.txt" ] || { echo "Baum nicht versteckt: $baum" >&2; exit 1; }
  done
  if [ "$wer" = 0 ]; then exec "$@"; fi
  exec unshare --user --map-user="$wer" --map-group="$gruppe" "$@"
' ohne_quellbaum "$installation" "$(id -u)" "$(id -g)" "$@"
