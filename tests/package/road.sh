#!/bin/sh
# The road from the tree to a computer: both Debian packages made from the release build that
# the suite has just tested, checked by lintian and the validators, and installed into a bare
# Debian 12 root (made once per machine by debootstrap and kept in /var/cache), where the
# installed programs start: a provisioned first start of sondrel --headless, the relay's
# message for a missing certificate, and a removal that leaves the user's data alone.
# Usage: road.sh BUILD_DIR. Exit 77 (skipped) without root or a tool it needs.
set -eu
build=$(cd "$1" && pwd)
tree=$(cd "$(dirname "$0")/../.." && pwd)
cache=/var/cache/velmora-tests
passed=0

skip() { echo "package road skipped: $1"; exit 77; }
fail() { echo "FAILED: $1"; [ -n "${2:-}" ] && [ -f "$2" ] && cat "$2"; exit 1; }
pass() { passed=$((passed + 1)); echo "ok: $1"; }

[ "$(id -u)" -eq 0 ] || skip "needs root for its Debian root"
for tool in dpkg-buildpackage dh lintian desktop-file-validate appstreamcli systemd-analyze \
    debootstrap unshare; do
    command -v "$tool" >/dev/null 2>&1 || skip "needs $tool"
done

work=$(mktemp -d /var/tmp/velmora-road.XXXXXX)
trap 'rm -rf "$work"' EXIT
version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)

# 1. The packages, from the tested build; dpkg-buildpackage leaves them beside the tree.
cd "$tree"
VELMORA_BUILT_TREE="$build" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1 ||
    fail "dpkg-buildpackage" "$work/build.log"
for f in "../velmora_${version}_${arch}".* "../velmora_${version}_${arch}.deb" \
    "../velmora-relay_${version}_${arch}.deb" ../velmora-dbgsym_"${version}"_"${arch}".deb \
    ../velmora-relay-dbgsym_"${version}"_"${arch}".deb; do
    [ -e "$f" ] && mv "$f" "$work/"
done
[ -f "$work/velmora_${version}_${arch}.deb" ] && [ -f "$work/velmora-relay_${version}_${arch}.deb" ] ||
    fail "both packages made" "$work/build.log"
pass "both packages made"

# 2. What the archive's tools say of them.
lintian --fail-on error "$work/velmora_${version}_${arch}.changes" >"$work/lintian.log" 2>&1 ||
    fail "lintian reports an error" "$work/lintian.log"
sed 's/^/  /' "$work/lintian.log"
pass "lintian: no error"
dpkg -x "$work/velmora_${version}_${arch}.deb" "$work/files"
dpkg -x "$work/velmora-relay_${version}_${arch}.deb" "$work/files"
desktop-file-validate "$work/files/usr/share/applications/org.velmora.Sondrel.desktop" ||
    fail "desktop-file-validate"
pass "desktop entry valid"
appstreamcli validate --no-net --pedantic \
    "$work/files/usr/share/metainfo/org.velmora.Sondrel.metainfo.xml" >"$work/as.log" 2>&1 ||
    fail "appstreamcli validate" "$work/as.log"
pass "AppStream metainfo valid"

# 3. A bare Debian 12 root, made once and copied for each run.
if [ ! -d "$cache/bookworm" ]; then
    mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
    mkdir -p "$cache"
    rm -rf "$cache/bookworm.new"
    debootstrap --variant=minbase bookworm "$cache/bookworm.new" \
        "${mirror:-http://deb.debian.org/debian}" >"$work/debootstrap.log" 2>&1 ||
        fail "debootstrap" "$work/debootstrap.log"
    mv "$cache/bookworm.new" "$cache/bookworm"
fi
root="$work/root"
cp -a "$cache/bookworm" "$root"
mkdir -p "$cache/archives"
cp "$cache/archives/"*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$work/velmora_${version}_${arch}.deb" "$work/velmora-relay_${version}_${arch}.deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
in_root sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    /tmp/velmora_${version}_${arch}.deb /tmp/velmora-relay_${version}_${arch}.deb" \
    >"$work/install.log" 2>&1 || fail "apt-get install into a bare Debian root" "$work/install.log"
cp "$root/var/cache/apt/archives/"*.deb "$cache/archives/" 2>/dev/null || true
grep -E 'newly installed' "$work/install.log" | sed 's/^/  /'
pass "both install into a bare Debian 12 root with their dependencies"

systemd-analyze verify --man=no --root="$root" /lib/systemd/system/velmora-relay.service \
    >"$work/verify.log" 2>&1 || fail "systemd-analyze verify" "$work/verify.log"
pass "the relay's unit verifies"

# 4. The installed programs. Each run of sondrel is in a network namespace of its own.
cat >"$root/etc/velmora/provision.json" <<'JSON'
{"code": "7K3M-Q9X2-HB4T-D8RW-6PZN", "name": "PC {hostname}", "location": "Library",
 "locked": ["code"], "revision": 1}
JSON
in_root sondrel --provision /etc/velmora/provision.json >"$work/check.log" 2>&1 ||
    fail "sondrel --provision" "$work/check.log"
grep -q '^location: Library$' "$work/check.log" || fail "the check lists the location" "$work/check.log"
pass "sondrel --provision checks the file"
printf 'status\nquit\n' | unshare --net chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin \
    HOME=/root PANIC_DATA_DIR=/root/data sondrel --headless >"$work/status.log" 2>&1 ||
    fail "sondrel --headless in the root" "$work/status.log"
grep -q '"reply":"status".*"configured":true,"name":"PC [^"]*","location":"Library"' \
    "$work/status.log" || fail "a provisioned first start answers status" "$work/status.log"
grep '"reply":"status"' "$work/status.log" | sed 's/^/  /'
pass "the installed sondrel --headless starts provisioned and answers status"

in_root velmora-relay --config /etc/velmora/relay.conf >"$work/relay.log" 2>&1 && 
    fail "the relay started without a certificate" "$work/relay.log"
grep -q 'no certificate at /etc/velmora/relay.crt' "$work/relay.log" ||
    fail "the relay names the missing certificate" "$work/relay.log"
pass "the installed relay names its missing certificate"

in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -q velmora velmora-relay' \
    >"$work/purge.log" 2>&1 || fail "apt-get purge" "$work/purge.log"
[ -f "$root/root/data/settings.json" ] || fail "the data folder survives the removal"
[ ! -e "$root/usr/bin/sondrel" ] || fail "sondrel removed"
pass "removal leaves the user's data folder alone"

echo "$passed passed, 0 failed"
