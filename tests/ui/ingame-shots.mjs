// Screenshots of the in-game pages at 1920×1080 in German and English, as the
// game shows them: loaded as files from the overlay folder the launcher
// installed, the pause page in a frame over a game picture.
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromiumPath, browserArgs } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function shootIngamePages(launcher, out, shoot) {
  const overlay = path.join(launcher.userPath, 'ui', 'varnix');
  const { chromium } = await import('playwright-core');
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: [...browserArgs, '--allow-file-access-from-files'] });
  const host = path.join(launcher.dir, 'game-page.html');
  // The game's UI page: its picture, and the pause page's frame as the in-game script makes it.
  await writeFile(host, `<!doctype html><html><body style="margin:0;height:100vh;background:#222 url('${launcher.url}/api/levelimg?id=italy&i=0') center/cover">
<iframe id="varnixPause" src="${pathToFileURL(path.join(overlay, 'pause.html')).href}?ov=1" style="position:fixed;left:0;top:0;height:100%;border:0;width:clamp(560px,34vw,760px);background:transparent;transition:width .18s" allowtransparency="true"></iframe>
<script>const f=document.getElementById('varnixPause');window.addEventListener('message',(e)=>{if(e.data&&e.data.vrnx==='size')f.style.width=e.data.wide?'min(1180px,74vw)':'clamp(560px,34vw,760px)';});
f.addEventListener('load',()=>setTimeout(()=>f.contentWindow.postMessage({vrnx:'status',data:{level:'italy',model:'modcar_0001',mp:false,split:{can:true,on:false},hud:true,aaModes:{keys:['fxaa','smaa','smaaT2x','dlss','fsr3','xess']},set:{uiUnits:'metric',showNavigationArrows:true,fpsLimitEnabled:true,fpsLimit:60,fpsLimitBackground:30,vsync:false,GraphicHDRPeakWhiteNits:1000,GraphicHDRPaperWhiteNits:200,AudioMasterVol:0.8,AudioMusicVol:0.5,cameraDriverFov:72,cameraDriverPhysics:40,cameraOrbitFovModifier:-5,GraphicOverallQuality:'High',GraphicMeshQuality:'High',GraphicTextureQuality:'Ultra',GraphicAntialiasType:'dlss',GraphicUpscalingQuality:0.667,GraphicUpscalingSharpness:0.3,GraphicDynReflectionQuality:'Disabled',PostFXSSRQuality:'Medium',absBehavior:'realistic',defaultGearboxBehavior:'arcade',autoClutch:1,openXRresolutionScale:0.8,openXRwindowViewMode:'left',openXRuiMode:'head',openXRhandPoseMultiplier:1,openXRsnapTurnUnicycleDegrees:45}}},'*'),400));</script></body></html>`);
  const dataFile = path.join(overlay, 'data.json');
  try {
    for (const lang of ['de', 'en']) {
      const data = JSON.parse(await readFile(dataFile, 'utf8'));
      data.settings.language = lang;
      await writeFile(dataFile, JSON.stringify(data));
      await writeFile(path.join(overlay, 'loading.json'), JSON.stringify({
        mode: 'sp', server: '', level: 'italy', model: 'modcar_0001', config: 'mod_sport', accent: '#ff6b1a', language: lang,
        animations: 'full', time: 1170, weather: 'rain', levelTitle: 'Italy', levelPreviews: ['levels/Italy/Italy_preview.jpg'],
        vehicleName: 'Mod Car 1 mit einem sehr langen Namen aus einer Mod, der abgeschnitten wird', brand: 'Modder', configName: 'mod_sport', power: 164,
        vehicleThumb: data.vehicles.find((v) => v.model === 'modcar_0001')?.configs?.find((c) => c.id === 'mod_sport')?.thumb || '',
      }));
      const context = await browser.newContext({ viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1 });
      const page = await context.newPage();
      await page.goto(pathToFileURL(host).href);
      const frame = page.frameLocator('#varnixPause');
      await frame.locator('body[data-ready="1"]').waitFor({ timeout: 30000 });
      await sleep(900);
      await shoot(page, `${lang}-ingame-pause`);
      await frame.locator('.pz-item').nth(1).focus();
      await frame.locator('.pz-item', { hasText: lang === 'de' ? 'Fahrzeug wechseln' : 'Change vehicle' }).click();
      await frame.locator('.pz-veh[data-model="modcar_0001"]').click();
      await sleep(900);
      await shoot(page, `${lang}-ingame-pause-vehicle`);
      await frame.locator('.pz-back').click();
      await frame.locator('.pz-item', { hasText: lang === 'de' ? 'Wetter & Zeit' : 'Weather & time' }).click();
      await sleep(700);
      await shoot(page, `${lang}-ingame-pause-weather`);
      await frame.locator('.pz-back').click();
      await frame.locator('.pz-item', { hasText: lang === 'de' ? 'Einstellungen' : 'Settings' }).click();
      await sleep(700);
      await shoot(page, `${lang}-ingame-pause-settings`);
      // Every settings tab, the long ones scrolled to their end as well.
      const tabs = frame.locator('.pz-settings .pz-tabs button');
      for (let i = 1; i < await tabs.count(); i += 1) {
        const id = await tabs.nth(i).getAttribute('data-t');
        await tabs.nth(i).click();
        await sleep(300);
        await shoot(page, `${lang}-ingame-pause-settings-${id}`);
        if (await frame.locator('.pz-set-rows').evaluate((r) => r.scrollHeight > r.clientHeight + 1)) {
          await frame.locator('.pz-set-rows').evaluate((r) => { r.scrollTop = r.scrollHeight; });
          await sleep(300);
          await shoot(page, `${lang}-ingame-pause-settings-${id}-end`);
        }
      }
      // The loading page: the game shows it as a full-window frame.
      await page.goto(pathToFileURL(path.join(overlay, 'loading.html')).href);
      await page.waitForSelector('body[data-ready="1"]', { timeout: 30000 });
      await page.evaluate(() => window.postMessage({ vrnx: 'stage', text: 'vehicle' }, '*'));
      await sleep(1500);
      await shoot(page, `${lang}-ingame-loading`);
      await context.close();
    }
  } finally {
    await browser.close();
  }
}
