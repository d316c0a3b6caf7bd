#!/usr/bin/env bash
# Purchases killed at random moments, on the three store builds.
#
#   scripts/kill-purchases.sh [--kills N] [--store apple|google|kindle] [--build DIR] [--seed S]
#
# Each round starts from a fresh documents folder with a saved board and a
# record of 1,000 gems, and the desktop store's ledger holding one to three
# purchases it approved in an "earlier run" that was never told finished
# (gem packs, the hour, an "S", on Apple and Kindle a permanent Swap): the
# store delivers them again at every start. Every run of a round also buys
# the 5,000-gem pack through the gem store. Three runs of a round are killed
# with SIGKILL at a random moment; a last run is left to end, and takes back
# the newest 5,000-gem pack with a refund. Then the round compares what the
# store approved with what the player has:
#   lost      a purchase the store approved that the player does not have
#             (gems, hour seconds or owed S short, or its id not kept)
#   double    more than was approved (gems, seconds or S over)
#   takeback  the refund not taken back exactly once
#   open      purchases the store still holds unfinished after the last run
# Kills count only when the program was still running. Not part of ctest.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kills=300
stores="apple google kindle"
build="$root/build"
seed=${RANDOM}
while [ $# -gt 0 ]; do
  case "$1" in
    --kills) kills=$2; shift 2 ;;
    --store) stores=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    *) echo "usage: $0 [--kills N] [--store apple|google|kindle] [--build DIR] [--seed S]" >&2; exit 2 ;;
  esac
done
program="$build/tazzerin"
[ -x "$program" ] || { echo "kill-purchases: build the tazzerin target first ($program)" >&2; exit 2; }

exec python3 - "$program" "$root" "$kills" "$seed" $stores <<'EOF'
import json, os, random, shutil, signal, subprocess, sys, tempfile, time

program, root, kills, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
stores = sys.argv[5:]
rng = random.Random(seed)
prefix = "com.vornwick.tazzerin."
gems = {"gem15": 15000, "gem5": 5000, "gem250": 250000}
board = os.path.join(root, "tests/game/scripts/resume_word.tileSet.json")
KILLED_RUNS = 3

# Every run buys a 5,000-gem pack in the gem store (the menu's STORE, then
# the pack); the store approves it 100 ms after the request.
buy = ("store outcome gem5 approve at 100\nadvance 3000\ntap 240 164\nadvance 1500\n"
       "tap 139 108\nadvance 2500\n")
last = "advance 3000\nstore refund gem5\nadvance 1500\nquit\n"

def load(path):
    try:
        with open(path) as f:
            return json.load(f)
    except Exception:
        return None

def run(docs, store, script, kill_after):
    """Runs the program; kills it after kill_after seconds (None: lets it end).
    True when it was killed while running. Each run's log is kept beside the
    documents folder (run-N.log), for a round that shows a fault."""
    work = os.path.dirname(docs)
    sp = os.path.join(work, "script.txt")
    with open(sp, "w") as f:
        f.write(script)
    logs = len([n for n in os.listdir(work) if n.startswith("run-")])
    with open(os.path.join(work, "run-%d.log" % (logs + 1)), "w") as log:
        p = subprocess.Popen([program, "--headless", "--mute", "--debug-log", "--store", store,
                              "--documents", docs, "--script", sp, "--seed", str(rng.randint(1, 1 << 30))],
                             stdout=log, stderr=log)
    if kill_after is None:
        p.wait(timeout=60)
        return False
    try:
        p.wait(timeout=kill_after)
        return False
    except subprocess.TimeoutExpired:
        p.send_signal(signal.SIGKILL)
        p.wait()
        return True

def dismiss(docs, store):
    """Script lines that dismiss the alerts of the grants the store's
    re-delivery will make at the start (those whose id is not kept yet), so
    that the taps reach the menu."""
    if store == "kindle":
        return ""
    ledger = load(os.path.join(docs, "desktop-store.json")) or {}
    kept = set((load(os.path.join(docs, "purchases.json")) or {}).get("TXID", []))
    n = sum(1 for e in ledger.get("unfinished", []) if e["id"] not in kept and "R:" + e["id"] not in kept)
    return "advance 500\n" + "alert 1\nadvance 100\n" * n

def measure(store):
    work = tempfile.mkdtemp(prefix="tz_killbuy_")
    docs = os.path.join(work, "docs")
    os.makedirs(docs)
    shutil.copy(board, os.path.join(docs, "tileSet.json"))
    with open(os.path.join(docs, "data.json"), "w") as f:
        json.dump({"SP": 5, "GLD": 1000, "SFX": False, "MFX": False}, f)
    t = time.time()
    run(docs, store, buy + "quit\n", None)
    shutil.rmtree(work)
    return time.time() - t

def round_(store, n, span):
    work = tempfile.mkdtemp(prefix="tz_killbuy_")
    docs = os.path.join(work, "docs")
    os.makedirs(docs)
    shutil.copy(board, os.path.join(docs, "tileSet.json"))
    with open(os.path.join(docs, "data.json"), "w") as f:
        json.dump({"SP": 5, "GLD": 1000, "SFX": False, "MFX": False}, f)
    choices = ["gem15", "gem250", "xtend60", "tiles"] + ([] if store == "google" else ["unlockswap"])
    seeded = [{"product": prefix + rng.choice(choices), "id": "SEED-%d-%d" % (n, k)}
              for k in range(rng.randint(1, 3))]
    with open(os.path.join(docs, "desktop-store.json"), "w") as f:
        json.dump({"unfinished": seeded, "bought": seeded}, f)
    killed = 0
    for _ in range(KILLED_RUNS):
        killed += run(docs, store, dismiss(docs, store) + buy + "quit\n", rng.uniform(0, span))
    approved = (load(os.path.join(docs, "desktop-store.json")) or {}).get("bought", [])
    run(docs, store, last, None)
    data = load(os.path.join(docs, "data.json")) or {}
    tiles = load(os.path.join(docs, "tileSet.json")) or {}
    kept = load(os.path.join(docs, "purchases.json")) or {}
    ledger = load(os.path.join(docs, "desktop-store.json")) or {}
    ids = set(kept.get("TXID", []))
    names = [a["product"][len(prefix):] for a in approved]
    refunded = [a for a in approved if a["product"] == prefix + "gem5"][-1:]
    want_gems = 1000 + sum(gems.get(p, 0) for p in names) - 5000 * len(refunded)
    want_mt = 100 + 3600 * names.count("xtend60")
    want_s = names.count("tiles")
    lost = double = takeback = 0
    lost += sum(1 for a in approved if a["id"] not in ids)
    got_gems = data.get("GLD", 0)
    if got_gems < want_gems: lost += 1
    if got_gems > want_gems: double += 1
    if tiles.get("MT", 0) < want_mt: lost += 1
    if tiles.get("MT", 0) > want_mt: double += 1
    if kept.get("owedS", 0) < want_s: lost += 1
    if kept.get("owedS", 0) > want_s: double += 1
    if "unlockswap" in names and data.get("SWP") is not True: lost += 1
    for a in refunded:
        if "R:" + a["id"] not in ids: takeback += 1
    still_open = len(ledger.get("unfinished", []))
    bad = lost or double or takeback
    if bad:
        keep = os.path.join(tempfile.gettempdir(), "tz_killbuy_fault_%s_%d" % (store, n))
        shutil.rmtree(keep, ignore_errors=True)
        shutil.copytree(work, keep)
        print("  round %d: lost %d double %d takeback %d (kept in %s)" % (n, lost, double, takeback, keep))
    shutil.rmtree(work)
    return killed, lost, double, takeback, still_open, len(approved)

print("kill-purchases: seed %d" % seed)
status = 0
for store in stores:
    span = measure(store)
    total = [0] * 6
    n = 0
    while total[0] < kills:
        n += 1
        r = round_(store, n, span)
        total = [a + b for a, b in zip(total, r)]
    print("%-6s %4d kills in %d rounds, %d purchases approved: %d lost, %d double, %d wrong take-backs, "
          "%d left open (run %.2f s)" % (store, total[0], n, total[5], total[1], total[2], total[3], total[4], span))
    if total[1] or total[2] or total[3]:
        status = 1
sys.exit(status)
EOF
