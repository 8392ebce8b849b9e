// What the browser tests stand on: the site served by web/serve.py, the system's Chromium
// driven by puppeteer-core (which never downloads a browser of its own), and the game's
// page hooks (web/main.cpp) seen from the test.

import { spawn, execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// web/serve.py on a free port; resolves once it listens, with its address.
export function servePage(site) {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", [path.join(root, "web/serve.py"), site, "0"], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    server.once("error", reject);
    server.once("exit", (code) => reject(new Error(`serve.py exited with ${code}`)));
    server.stdout.once("data", (line) => {
      server.removeAllListeners("exit");
      resolve({ url: line.toString().trim(), kill: () => server.kill() });
    });
  });
}

export function launchBrowser(profile) {
  const chromium = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class Game {
  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on("console", (m) => {
      if (m.type() === "error") this.errors.push(m.text());
    });
    page.on("pageerror", (e) => this.errors.push(String(e)));
  }

  // A page hook's answer; null before the game runs.
  hook(name, types = [], values = []) {
    return this.page.evaluate(
      (name, types, values) =>
        typeof Module !== "undefined" && Module.calledRun
          ? Module.ccall(name, "string", types, values)
          : null,
      name, types, values);
  }

  async json(name, types, values) {
    const text = await this.hook(name, types, values);
    return text === null ? null : JSON.parse(text);
  }

  scene() { return this.hook("fl_scene"); }
  turnPoints() { return this.json("fl_turn_points"); }
  turn() { return this.json("fl_turn_state"); }
  storedInt(key, fallback) {
    return this.page.evaluate((k, f) => Module.ccall("fl_stored_int", "number",
                                                     ["string", "number"], [k, f]), key, fallback);
  }

  async waitFor(probe, what, ms = 20000) {
    const end = Date.now() + ms;
    for (;;) {
      const value = await probe();
      if (value) return value;
      if (Date.now() > end) throw new Error(`waited ${ms} ms for ${what}`);
      await sleep(50);
    }
  }

  async waitForScene(name, ms = 20000) {
    await this.waitFor(async () => (await this.scene()) === name, `the scene ${name}`, ms);
    await sleep(300);  // the scene's first frames settle (buttons fade in)
  }

  // A canvas pixel as a point on the page.
  async onPage([x, y]) {
    const box = await this.page.evaluate(() => {
      const c = document.getElementById("canvas");
      const r = c.getBoundingClientRect();
      return { left: r.left, top: r.top, scale: r.width / c.width };
    });
    return { x: box.left + x * box.scale, y: box.top + y * box.scale };
  }

  async click(name) {
    const at = await this.waitFor(() => this.json("fl_where", ["string"], [name]), `'${name}'`);
    const p = await this.onPage(at);
    await this.page.mouse.click(p.x, p.y, { delay: 50 });
    await sleep(250);
  }

  // Presses at `from`, moves to `to` over a few frames and holds there until `done` says
  // so (or `atLeastMs` at the least, at most 30 s), then lets go.
  async dragAndHold(from, to, atLeastMs, done) {
    const a = await this.onPage(from);
    const b = await this.onPage(to);
    const mouse = this.page.mouse;
    await mouse.move(a.x, a.y);
    await mouse.down();
    await sleep(100);
    const steps = 20;
    for (let i = 1; i <= steps; ++i) {
      await mouse.move(a.x + ((b.x - a.x) * i) / steps, a.y + ((b.y - a.y) * i) / steps);
      await sleep(30);
    }
    const start = Date.now();
    await this.waitFor(async () => Date.now() - start >= atLeastMs && (await done()),
                       "the fuse to burn down", 30000);
    await mouse.up();
  }

  screenshot(file) {
    return this.page.screenshot({ path: file });
  }
}
