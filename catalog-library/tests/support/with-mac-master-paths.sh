#!/bin/sh
# Runs a command on a machine where every master the sample catalogs record at a Mac path exists.
#
# The real catalogs of tests/data record their masters at "/Users/<user>/…" and "/Volumes/<disk>/…",
# and many tests expect those masters to be absent. A test must decide absence through a seam it owns
# (a fake volume provider, a fake file look-up, a catalog whose paths are rewritten into its own
# folder), never through what happens to exist at such a path on the machine. This script shows which
# tests still look at the machine: it runs the command in a mount namespace of its own where tmpfs file
# systems on /Users and /Volumes hold a file at every such path (and the folders and volumes around
# them), which nobody outside the namespace sees.
#
#   sudo catalog-library/tests/support/with-mac-master-paths.sh [--with-test-paths] [COMMAND…]
#
# Run from the checkout; COMMAND defaults to the whole suite ("cd build && ctest -j6 --timeout 600").
# --with-test-paths also makes every absolute "/Users/…" or "/Volumes/…" path that a test source
# writes as a literal (catalogs the tests make themselves, parse reports of iView catalogs).
# QUOR_MAC_PATHS_LIST=FILE writes the list of paths made to FILE.
#
# Needs root (mount namespaces and tmpfs). When /Users or /Volumes is missing, the script makes the
# empty folder as a mount point and removes it afterwards. Not part of `make test`.

set -eu

if [ "$(id -u)" != 0 ]; then
    echo "with-mac-master-paths.sh: run as root (it mounts tmpfs file systems in a namespace of its own)" >&2
    exit 2
fi

checkout=$(cd "$(dirname "$0")/../../.." && pwd)
script="$checkout/catalog-library/tests/support/with-mac-master-paths.sh"

# ---- Outside: make the mount points, enter a namespace, remove what was made. ----
if [ "${QUOR_MAC_PATHS_INSIDE:-}" != 1 ]; then
    made=""
    for point in /Users /Volumes; do
        if [ ! -e "$point" ]; then
            mkdir "$point"
            made="$made $point"
        fi
    done
    status=0
    QUOR_MAC_PATHS_INSIDE=1 unshare --mount --propagation private "$script" "$@" || status=$?
    for point in $made; do
        rmdir "$point" || echo "with-mac-master-paths.sh: could not remove $point" >&2
    done
    exit "$status"
fi

# ---- Inside the namespace. ----
withTestPaths=0
if [ "${1:-}" = --with-test-paths ]; then
    withTestPaths=1
    shift
fi

mount -t tmpfs -o size=64m,mode=0755 quor-mac-users /Users
mount -t tmpfs -o size=64m,mode=0755 quor-mac-volumes /Volumes

data="$checkout/catalog-library/tests/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files="$work/files"
folders="$work/folders"
: >"$files"
: >"$folders"

# A database is read from a copy: the libraries are in WAL mode, and opening one in place changes it.
query() { # database-file sql
    copy="$work/db.$$"
    rm -f "$copy" "$copy-wal" "$copy-shm"
    cp "$1" "$copy"
    [ -e "$1-wal" ] && cp "$1-wal" "$copy-wal"
    [ -e "$1-shm" ] && cp "$1-shm" "$copy-shm"
    answered=0
    sqlite3 -batch -noheader "$copy" "$2" || answered=$?
    rm -f "$copy" "$copy-wal" "$copy-shm"
    return "$answered"
}

hasTable() { # database-file table
    [ -n "$(query "$1" "SELECT name FROM sqlite_master WHERE type='table' AND name='$2';")" ]
}

# Lightroom: root folder + folder + file, its sidecars, and the folders themselves.
for catalog in $(find "$data" -name '*.lrcat'); do
    query "$catalog" "SELECT r.absolutePath || fo.pathFromRoot || fi.baseName || '.' || fi.extension
                      FROM AgLibraryFile fi JOIN AgLibraryFolder fo ON fi.folder = fo.id_local
                      JOIN AgLibraryRootFolder r ON fo.rootFolder = r.id_local;" >>"$files"
    query "$catalog" "SELECT r.absolutePath || fo.pathFromRoot || fi.baseName || '.' || fi.sidecarExtensions
                      FROM AgLibraryFile fi JOIN AgLibraryFolder fo ON fi.folder = fo.id_local
                      JOIN AgLibraryRootFolder r ON fo.rootFolder = r.id_local
                      WHERE fi.sidecarExtensions IS NOT NULL AND fi.sidecarExtensions <> ''
                        AND instr(fi.sidecarExtensions, ',') = 0;" >>"$files"
    query "$catalog" "SELECT r.absolutePath || fo.pathFromRoot FROM AgLibraryFolder fo
                      JOIN AgLibraryRootFolder r ON fo.rootFolder = r.id_local;" >>"$folders"
done

# Photos (5 and later): referenced assets keep their folder as an absolute path; volumes by name.
for library in $(find "$data" -name 'Photos.sqlite'); do
    for table in ZASSET ZGENERICASSET; do
        if hasTable "$library" "$table"; then
            query "$library" "SELECT ZDIRECTORY || '/' || ZFILENAME FROM $table
                              WHERE ZDIRECTORY LIKE '/%' AND ZFILENAME IS NOT NULL;" >>"$files"
        fi
    done
    if hasTable "$library" ZFILESYSTEMVOLUME; then
        query "$library" "SELECT '/Volumes/' || ZNAME FROM ZFILESYSTEMVOLUME WHERE ZNAME IS NOT NULL;" >>"$folders"
    fi
    # A bookmark names its file relative to its volume: made on the start-up disk and on every
    # volume the library names, whichever of them a reader looks on.
    if hasTable "$library" ZFILESYSTEMBOOKMARK; then
        query "$library" "SELECT '/' || ZPATHRELATIVETOVOLUME FROM ZFILESYSTEMBOOKMARK
                          WHERE ZPATHRELATIVETOVOLUME IS NOT NULL;" >>"$files"
        if hasTable "$library" ZFILESYSTEMVOLUME; then
            query "$library" "SELECT '/Volumes/' || v.ZNAME || '/' || b.ZPATHRELATIVETOVOLUME
                              FROM ZFILESYSTEMBOOKMARK b, ZFILESYSTEMVOLUME v
                              WHERE b.ZPATHRELATIVETOVOLUME IS NOT NULL AND v.ZNAME IS NOT NULL;" >>"$files"
        fi
    fi
done

# Legacy Photos and Aperture (iPhoto) libraries: referenced masters on their volume, or on the
# start-up disk when they name none.
for library in $(find "$data" -name 'photos.db' -o -name 'Library.apdb'); do
    hasTable "$library" RKMaster || continue
    if query "$library" "SELECT volumeId FROM RKMaster LIMIT 0;" >/dev/null 2>&1; then
        join="v.modelId = m.volumeId"
    else
        join="v.uuid = m.fileVolumeUuid"
    fi
    query "$library" "SELECT CASE WHEN v.name IS NULL THEN '/' || m.imagePath
                                  ELSE '/Volumes/' || v.name || '/' || m.imagePath END
                      FROM RKMaster m LEFT JOIN RKVolume v ON $join
                      WHERE m.fileIsReference = 1 AND m.imagePath IS NOT NULL;" >>"$files"
    query "$library" "SELECT '/Volumes/' || name FROM RKVolume WHERE name IS NOT NULL;" >>"$folders"
done

# iView catalogs are made by the tests (ivc-gen): the volume "TestDisk" and its files, reached both
# as "/Volumes/TestDisk/…" and as the bare volume path the catalog stores.
for file in Trips/a.jpg Trips/h.jpeg Trips/B.JPG Raw/c.NEF Raw/d.dng Clips/e.MOV Clips/i.mp4 \
    Other/f.txt Other/g.png; do
    echo "/Volumes/TestDisk/$file" >>"$files"
done

if [ "$withTestPaths" = 1 ]; then
    # Absolute Mac paths written as literals in test sources: a name with an extension is made a
    # file, anything else a folder. Paths with placeholders or "." and ".." components are left out.
    grep -rhoE --include='*.cpp' --include='*.h' '"/(Users|Volumes)/[^"<>…%\\]+"' \
        "$checkout/catalog-library/tests" "$checkout/app/tests" "$checkout/platform/tests" \
        "$checkout/core/tests" "$checkout/iview-parser/tests" |
        tr -d '"' | sed 's:/*$::' | grep -vE '(^|/)\.\.?(/|$)|//' | sort -u |
        while IFS= read -r path; do
            case "${path##*/}" in
            *.?*) echo "$path" >>"$files" ;;
            *) echo "$path" >>"$folders" ;;
            esac
        done
fi

# Folders first, so that a path that is both a folder and a file's name stays a folder.
sort -u "$folders" | while IFS= read -r folder; do
    case "$folder" in /Users/* | /Volumes/*) mkdir -p "$folder" 2>/dev/null || true ;; esac
done
sort -u "$files" | while IFS= read -r file; do
    case "$file" in
    /Users/* | /Volumes/*)
        mkdir -p "$(dirname "$file")" 2>/dev/null || true
        if [ ! -e "$file" ]; then
            # A JPEG name gets a real picture, so that readers that open it find one.
            case "$file" in
            *.jpg | *.JPG | *.jpeg | *.JPEG) cp "$checkout/catalog-library/Resources/NoPreview.jpg" "$file" 2>/dev/null || true ;;
            *) printf 'a master that only this machine has\n' >"$file" 2>/dev/null || true ;;
            esac
        fi
        ;;
    esac
done

if [ -n "${QUOR_MAC_PATHS_LIST:-}" ]; then
    find /Users /Volumes -mindepth 1 | sort >"$QUOR_MAC_PATHS_LIST"
fi
echo "with-mac-master-paths.sh: $(find /Users /Volumes -type f | wc -l) files under /Users and /Volumes" >&2

cd "$checkout"
if [ "$#" = 0 ]; then
    set -- sh -c 'cd build && ctest -j6 --timeout 600'
fi
"$@"
