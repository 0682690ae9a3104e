#!/bin/sh
# Installs the plug-in files of this folder for you alone (~/.lv2, ~/.vst, ~/.clap, ~/.vst3 and
# tubehost in ~/.local/bin), or with --system for every user (/usr/local/lib/lv2, ... and
# /usr/local/bin; run it as root), and removes them again with --uninstall.
#   ./install.sh [--system] [--uninstall] [--root DIR]
#     --system     the system's folders under /usr/local instead of your home
#     --uninstall  removes what this version installs there, and the folders it leaves empty
#     --root DIR   works under DIR as if it were / (to stage a system install)
# files.tsv lists each item with its folder under the prefix and under the home folder.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
system=0
uninstall=0
root=
while [ $# -gt 0 ]; do
    case "$1" in
        --system) system=1 ;;
        --uninstall) uninstall=1 ;;
        --root) [ $# -ge 2 ] || { echo "install.sh: --root needs a folder" >&2; exit 2; }; root=$2; shift ;;
        -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "install.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
    esac
    shift
done
if [ "$system" = 1 ]; then
    base=$root/usr/local
else
    : "${HOME:?install.sh: HOME is not set}"
    base=$root$HOME
fi

done_items=0
while IFS='	' read -r prefix_dir home_dir item; do
    case "$prefix_dir" in '#'* | '') continue ;; esac
    if [ "$system" = 1 ]; then dir=$base/$prefix_dir; else dir=$base/$home_dir; fi
    if [ "$uninstall" = 1 ]; then
        if [ -e "$dir/$item" ] || [ -L "$dir/$item" ]; then
            rm -rf "${dir:?}/$item"
            echo "removed   $dir/$item"
            done_items=$((done_items + 1))
        fi
        # The folder, and each one above it inside the home or prefix, only when nothing else is
        # in it.
        while [ "$dir" != "$base" ] && rmdir "$dir" 2>/dev/null; do dir=$(dirname "$dir"); done
    else
        mkdir -p "$dir"
        # A bundle folder is replaced whole, so that no file of an older version stays in it.
        rm -rf "${dir:?}/$item.new"
        cp -R "$here/files/$prefix_dir/$item" "$dir/$item.new"
        rm -rf "${dir:?}/$item"
        mv "$dir/$item.new" "$dir/$item"
        echo "installed $dir/$item"
        done_items=$((done_items + 1))
    fi
done <"$here/files.tsv"

if [ "$uninstall" = 1 ]; then
    [ "$done_items" -gt 0 ] || echo "install.sh: nothing of this version was installed under $base"
else
    echo "Let your host rescan its plug-ins."
    [ "$system" = 1 ] || case ":$PATH:" in *":$HOME/.local/bin:"*) ;; *)
        echo "tubehost is in $HOME/.local/bin, which is not on your PATH." ;;
    esac
fi
