#!/usr/bin/env bash
# Whole-process figures, each beside its peer measured in the same run:
#  - `vellumine convert` of a 12-megapixel PNG to PNG and to JPEG, beside
#    `vips copy` and ImageMagick's `convert` of the same file;
#  - start-up to a shown main window under Xvfb, with no recent projects and
#    with 30 (goal: 0.25 s at most).
# Usage: bench/process_bench.sh path/to/vellumine [runs]
set -euo pipefail
bin="$(realpath "$1")"; runs="${2:-7}"
work="$(mktemp -d)"; trap 'rm -rf "$work"; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

# The median wall time of `runs` runs of a command, in seconds.
median() {
  python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time, statistics
runs = int(sys.argv[1]); cmd = sys.argv[2:]
times = []
for _ in range(runs):
    t = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times.append(time.perf_counter() - t)
print(f"{statistics.median(times):.3f}")
PY
}

echo "== whole processes (median of $runs runs, seconds) =="
# A photograph-like 4000 x 3000 picture: smooth ramps under fine noise, so
# neither encoder gets an easy ride.
convert -size 4000x3000 gradient:'#204060'-'#f0c080' \( -size 4000x3000 xc: +noise Random -colorspace gray \) \
  -compose overlay -composite -depth 8 "PNG24:$work/in.png"

row() { # label ours peer1-label peer1 peer2-label peer2
  printf '%-28s %7.3f   %-14s %7.3f (x%.2f)   %-16s %7.3f (x%.2f)\n' "$1" "$2" "$3" "$4" \
    "$(python3 -c "print($2/$4)")" "$5" "$6" "$(python3 -c "print($2/$6)")"
}
ours_png=$(median "$bin" convert "$work/in.png" "$work/o1.png")
vips_png=$(median vips copy "$work/in.png" "$work/v1.png")
magick_png=$(median convert "$work/in.png" "$work/m1.png")
row "convert 12 MP PNG -> PNG" "$ours_png" "vips copy" "$vips_png" "magick convert" "$magick_png"
ours_jpg=$(median "$bin" convert "$work/in.png" "$work/o2.jpg" --quality 92)
vips_jpg=$(median vips copy "$work/in.png" "$work/v2.jpg[Q=92]")
magick_jpg=$(median convert "$work/in.png" -quality 92 "$work/m2.jpg")
row "convert 12 MP PNG -> JPEG" "$ours_jpg" "vips copy" "$vips_jpg" "magick convert" "$magick_jpg"

echo "== start-up to a shown window under Xvfb (median of $runs runs, seconds; goal 0.250) =="
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 & xvfb_pid=$!
sleep 1
seed_recent() { # dir count: a settings file holding `count` recent projects with thumbnails
  convert -size 240x160 gradient:navy-orange "$work/thumb.jpg"
  python3 - "$1" "$2" "$work/thumb.jpg" <<'PY'
import base64, json, sqlite3, sys, time
folder, count, thumb = sys.argv[1], int(sys.argv[2]), sys.argv[3]
url = "data:image/jpeg;base64," + base64.b64encode(open(thumb, "rb").read()).decode()
now = int(time.time() * 1000)
items = [{"id": f"proj_{now}_{i:06d}", "name": f"Project {i}", "width": 1920, "height": 1080,
          "thumb": url, "date": now - i * 3600000} for i in range(count)]
db = sqlite3.connect(f"{folder}/settings.sqlite")
db.execute("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID")
db.execute("INSERT OR REPLACE INTO kv VALUES ('vl_recent_projects', ?)", (json.dumps(items),))
db.commit()
PY
}
for count in 0 30; do
  mkdir -p "$work/data$count"
  [ "$count" -gt 0 ] && seed_recent "$work/data$count" "$count"
  t=$(DISPLAY="$display" VL_DATA_DIR="$work/data$count" VL_QUIT_WHEN_SHOWN=1 median "$bin")
  printf '%-28s %7.3f   goal %7.3f (x%.2f)\n' "start-up, $count recent" "$t" 0.250 "$(python3 -c "print($t/0.25)")"
done
