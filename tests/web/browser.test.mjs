// The browser build played in a real headless browser: the page served as scripts/web
// --serve serves it, a turn of a ground cracker played by a real mouse drag from the
// lighter to the fuse, the rupees it pays read from the stored data, and again after a
// reload. Any error in the page's console fails the run.
//
//   cd tests/web && npm ci && FL_WEB_SITE=../../build-web/site npm test
//
// FL_WEB_SHOTS names the folder for the pictures it takes (default: beside the site).

import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, servePage, Game } from "./page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.FL_WEB_SITE || path.join(here, "../../build-web/site"));
const shots = path.resolve(process.env.FL_WEB_SHOTS || path.join(site, "../shots"));

test("a turn in the browser is paid, saved and still there after a reload", async (t) => {
  mkdirSync(shots, { recursive: true });
  const profile = mkdtempSync(path.join(tmpdir(), "fuselight-browser-"));
  const server = await servePage(site);
  const browser = await launchBrowser(profile);
  t.after(async () => {
    await browser.close();
    server.kill();
    rmSync(profile, { recursive: true, force: true });
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 540, height: 960 });
  const game = new Game(page);
  await page.goto(server.url, { waitUntil: "load" });

  let before = 0;
  await t.test("the loading screen leads to the home screen", async () => {
    await game.waitForScene("1.Home", 60000);
    before = await game.storedInt("Rupees", 0);
    await game.screenshot(path.join(shots, "home.png"));
  });

  await t.test("a ground cracker is lit by dragging the lighter onto its fuse", async () => {
    await game.click("Play");
    await game.waitForScene("2.Selection");
    await game.click("Ground");
    await game.click("Cracker1");
    await game.waitForScene("3.PlayArea");
    const points = await game.waitFor(() => game.turnPoints(), "the lighter and the fuse");
    await game.dragAndHold(points.lighter, points.fuse, 3000, async () => {
      const turn = await game.turn();
      return turn && turn.burnt;
    });
    // The burst: the picture kept is the one with the most sparks in the air.
    let most = 0;
    const end = Date.now() + 4000;
    while (Date.now() < end) {
      const turn = await game.turn();
      if (turn && turn.particles > most) {
        most = turn.particles;
        await game.screenshot(path.join(shots, "burst.png"));
      }
    }
    assert.ok(most > 0, "the cracker burst with sparks");
  });

  await t.test("the turn's 100 rupees are in the stored data", async () => {
    await game.waitFor(async () => (await game.storedInt("Rupees", 0)) === before + 100,
                       `${before + 100} rupees stored`, 60000);
    assert.equal(await page.evaluate(() => Module.flSaved()), true);
  });

  await t.test("a reload opens on the same rupees", async () => {
    await page.reload({ waitUntil: "load" });
    await game.waitForScene("1.Home", 60000);
    assert.equal(await game.storedInt("Rupees", 0), before + 100);
  });

  await t.test("the Escape key is the back key", async () => {
    await game.click("Play");
    await game.waitForScene("2.Selection");
    await page.keyboard.press("Escape");
    await game.waitForScene("1.Home");
  });

  await t.test("nothing went wrong in the page", () => {
    assert.deepEqual(game.errors, []);
  });
});
