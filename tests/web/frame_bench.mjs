// Frame times of a whole turn in headless Chromium, measured in the page: the time between
// the browser's animation frames (what the player sees) and the game's own work in each
// frame (events, update and drawing, as fl_frame_bench's "total" counts it), from the first
// press on the lighter to the turn's report. A benchmark, not a test.
//
//   node frame_bench.mjs [--cracker N] [--size WxH] [--runs K] [--json]
//
// It plays the turn as the browser test does, with a real mouse drag onto the first fuse.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, servePage, Game } from "./page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.FL_WEB_SITE || path.join(here, "../../build-web/site"));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const cracker = Number(option("--cracker", "60"));
const [width, height] = option("--size", "540x960").split("x").map(Number);
const runs = Number(option("--runs", "1"));

function percentiles(values) {
  const v = [...values].sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  const round = (x) => Math.round(x * 100) / 100;
  return { frames: v.length, p50: round(at(0.5)), p95: round(at(0.95)), p99: round(at(0.99)),
           max: round(v[v.length - 1]) };
}

async function oneTurn(server) {
  const profile = mkdtempSync(path.join(tmpdir(), "fuselight-bench-"));
  const browser = await launchBrowser(profile);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width, height });
    // Every animation frame's time, kept by the page from its first script on.
    await page.evaluateOnNewDocument(() => {
      window.flFrameStamps = [];
      const stamp = (t) => { window.flFrameStamps.push(t); requestAnimationFrame(stamp); };
      requestAnimationFrame(stamp);
    });
    const game = new Game(page);
    await page.goto(`${server.url}?cracker=${cracker}`, { waitUntil: "load" });
    await game.waitForScene("3.PlayArea", 60000);
    const points = await game.waitFor(() => game.turnPoints(), "the lighter and the fuse");
    // Everything before the turn (loading, the sounds being made) is left out.
    await page.evaluate(() => { window.flFrameStamps = []; });
    await game.hook("fl_take_frame_work");
    await game.dragAndHold(points.lighter, points.fuse, 0, async () => {
      const turn = await game.turn();
      return turn && turn.burnt;
    });
    await game.waitFor(async () => (await game.turn())?.completed, "the turn's report", 60000);
    const stamps = await page.evaluate(() => window.flFrameStamps);
    const work = await game.json("fl_take_frame_work");
    const intervals = stamps.slice(1).map((t, i) => t - stamps[i]);
    if (game.errors.length) throw new Error(`errors in the page: ${game.errors.join("; ")}`);
    return { intervals, work };
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const server = await servePage(site);
try {
  const all = { intervals: [], work: [] };
  for (let r = 0; r < runs; ++r) {
    const turn = await oneTurn(server);
    all.intervals.push(...turn.intervals);
    all.work.push(...turn.work);
  }
  const report = { cracker, size: `${width}x${height}`, runs,
                   animationFrameMs: percentiles(all.intervals), workMs: percentiles(all.work) };
  console.log(process.argv.includes("--json") ? JSON.stringify(report)
                                              : JSON.stringify(report, null, 2));
} finally {
  server.kill();
}
