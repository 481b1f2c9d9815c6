<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>QObject</name>
    <message>
        <location filename="../src/health/sitehealth.cpp" line="+100"/>
        <source>link down for %1 s</source>
        <translation>連線中斷 %1 秒</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>no reports for %1 s while %2 other readers report</source>
        <translation>%1 秒沒有回報，而其他 %2 台讀取器都有回報</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>reference tag %1 not heard (normal level %2)</source>
        <translation>參考標籤 %1 未收到（平常等級 %2）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>reference tag %1 at level %2, normal %3</source>
        <translation>參考標籤 %1 等級 %2，平常 %3</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 reports in 15 min, normal %2</source>
        <translation>15 分鐘內 %1 筆回報，平常 %2 筆</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>health: slot %1 %2: %3</source>
        <translation>健康：槽位 %1 %2：%3</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 (%2) since %3: %4</source>
        <translation>%1（%2）自 %3 起：%4</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 ended after %2 min %3 s</source>
        <translation>%1 已於 %2 分 %3 秒後結束</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>not a JSON object (%1)</source>
        <translation>不是 JSON 物件（%1）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>no site health baseline</source>
        <translation>沒有場域健康基準</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>baseline version %1 is not known</source>
        <translation>未知的基準版本 %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>bad learnt_ms</source>
        <translation>learnt_ms 有誤</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>bad or repeated slot %1</source>
        <translation>槽位 %1 有誤或重複</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>bad up time of slot %1</source>
        <translation>槽位 %1 的連線時間有誤</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>bad report rates of slot %1</source>
        <translation>槽位 %1 的回報率有誤</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>bad reference level of slot %1</source>
        <translation>槽位 %1 的參考等級有誤</translation>
    </message>
    <message>
        <location filename="../src/mqtt/sitewatch.cpp" line="+81"/>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 min %2 s</source>
        <translation>%1 分 %2 秒</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 h %2 min</source>
        <translation>%1 小時 %2 分</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The site&apos;s clock is %1 behind this computer&apos;s.</source>
        <translation>場域的時鐘比這台電腦慢 %1。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The site&apos;s clock is %1 ahead of this computer&apos;s.</source>
        <translation>場域的時鐘比這台電腦快 %1。</translation>
    </message>
    <message>
        <location line="+172"/>
        <source>%1 MB, more than %2 MB</source>
        <translation>%1 MB，超過 %2 MB</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>no JPEG, PNG or BMP picture</source>
        <translation>不是 JPEG、PNG 或 BMP 圖片</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>a %1 without a readable size</source>
        <translation>無法讀出大小的 %1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 x %2 pixels, more than %3 x %4</source>
        <translation>%1 x %2 像素，超過 %3 x %4</translation>
    </message>
    <message>
        <location filename="../src/app/commandline.cpp" line="+13"/>
        <source>Usage: korvi-signal-test [options] [LAYOUT.ini]
Signal test tool for tag readers: place readers on a floor plan and watch
how strongly each hears two tags.

Options:
  -h, --help          Show this help and exit.
  -v, --version       Show the version and exit.
  --lang en|zh_TW     The interface&apos;s language (else the settings&apos; choice,
                      else the locale: LANG, LC_MESSAGES, LC_ALL).
  --record-dir DIR    Record every run into DIR (one CSV file per Start).
  --demo              Start the live demo: ten simulated readers and the window
                      on a copy of the demo layout in the data folder.
  --self-test         Check this installation (open the demo layout, LOAD MAP
                      into the data folder), print the folders used, and exit.
  --list-ports        Print the serial ports present and which COM numbers
                      the port map gives them, and exit (no display needed).
  --web [ADDRESS:]PORT  Share the live map with browsers on the network (also
                      with --headless); prints the view and survey links on
                      stderr. Without ADDRESS it listens on every interface.

LAYOUT.ini           A layout file to open at start, as LOAD INI FILE would.

Unattended run, no window or display needed:
  korvi-signal-test --headless LAYOUT.ini [--tag1 ID] [--tag2 ID]
                    [--record FILE.csv] [--duration SECONDS]
  Runs until SECONDS have passed or SIGINT/SIGTERM, then prints a summary
  per reader. The tags default to the ones the layout selects.

Predicted coverage from a survey, no display needed (exit 2 on bad input):
  korvi-signal-test --survey-model LAYOUT.ini [--survey FILE.csv]
                    [--points OTHER.csv] [--threshold VALUE] [--csv]
  korvi-signal-test --suggest-readers LAYOUT.ini [--survey FILE.csv] --threshold VALUE
                    [--count N] [--area surveyed|plan] [--share PERCENT] [--csv]

Hand-over certificate of the layout&apos;s zones, no display needed:
  korvi-signal-test --certify LAYOUT.ini [--survey FILE.csv] --out FILE.pdf [--csv]
                    [--surveyor TEXT] [--customer TEXT]
  Prints the zones&apos; table; exit 0 when every zone passes, 1 when one fails,
  2 on bad input.

Replay of a recording onto the map (Start/Stop play and stop it):
  korvi-signal-test --replay RUN.csv LAYOUT.ini [--speed FACTOR]

Site health, with the window, --headless or --replay:
  --health            Learn each reader&apos;s normal (kept in LAYOUT.health.json)
                      and raise alerts: link lost, reader silent, a reference
                      tag down, reports below half their normal.
  --baseline RUN.csv  Learn first from a recording of this layout (with --health).

Where each tag is, with --headless:
  --locate-tags       Locate TAG 1 and TAG 2 from the layout&apos;s readers and survey,
                      said when they appear and go, and published with --mqtt
                      (PREFIX/tags/TAG/position).
  --locate-tag ID     Locate this tag too (repeatable).

Positioning from a survey, no display needed (exit 2 on bad input):
  korvi-signal-test --locate LAYOUT.ini [--survey FILE.csv] [--points OTHER.csv] [--csv]

Sites on the network (MQTT):
  --mqtt URL          Publish every run to a broker, with the window or --headless:
                      mqtt://[user@]host[:port]/[prefix] (default prefix
                      korvi/LAYOUT), mqtts:// with --mqtt-ca FILE.
  --mqtt-readings     Publish every decoded reading as well.
  --mqtt-password-file FILE  The broker password (else KORVI_MQTT_PASSWORD).
  korvi-signal-test --watch mqtt://host[:port]/PREFIX
                      Watch a published site live in the window.
  korvi-signal-test --sites mqtt://host[:port]/korvi
                      List the sites on a broker; double-click one to watch it.
</source>
        <translation>用法：korvi-signal-test [選項] [LAYOUT.ini]
標籤讀取器的訊號測試工具：把讀取器放在平面圖上，觀察每台讀取器
收到兩個標籤的訊號強度。

選項：
  -h, --help          顯示本說明後結束。
  -v, --version       顯示版本後結束。
  --lang en|zh_TW     介面語言（未指定時依設定檔，再依語系：
                      LANG、LC_MESSAGES、LC_ALL）。
  --record-dir DIR    將每次執行記錄到 DIR（每次 Start 一個 CSV 檔）。
  --demo              啟動即時展示：十台模擬讀取器，視窗開啟資料
                      資料夾中展示佈局的副本。
  --self-test         檢查本安裝（開啟展示佈局，LOAD MAP 到資料
                      資料夾），列出使用的資料夾後結束。
  --list-ports        列出現有的序列埠及連接埠對照表給它們的 COM 編號
                      後結束（不需要顯示器）。
  --web [ADDRESS:]PORT  與網路上的瀏覽器分享即時地圖（也可搭配
                      --headless）；在 stderr 印出檢視與勘查連結。
                      未給 ADDRESS 時在所有網路介面上接聽。

LAYOUT.ini           啟動時開啟的佈局檔，如同 LOAD INI FILE。

無人值守執行，不需要視窗或顯示器：
  korvi-signal-test --headless LAYOUT.ini [--tag1 ID] [--tag2 ID]
                    [--record FILE.csv] [--duration SECONDS]
  執行到 SECONDS 秒或收到 SIGINT/SIGTERM 為止，然後印出每台讀取器
  的摘要。標籤預設為佈局所選的標籤。

由勘查預測涵蓋範圍，不需要顯示器（輸入有誤時結束碼 2）：
  korvi-signal-test --survey-model LAYOUT.ini [--survey FILE.csv]
                    [--points OTHER.csv] [--threshold VALUE] [--csv]
  korvi-signal-test --suggest-readers LAYOUT.ini [--survey FILE.csv] --threshold VALUE
                    [--count N] [--area surveyed|plan] [--share PERCENT] [--csv]

佈局各區域的交付證書，不需要顯示器：
  korvi-signal-test --certify LAYOUT.ini [--survey FILE.csv] --out FILE.pdf [--csv]
                    [--surveyor TEXT] [--customer TEXT]
  印出各區域的表格；全部區域通過時結束碼 0，有區域未通過時 1，
  輸入有誤時 2。

將記錄重播到地圖上（Start/Stop 播放與停止）：
  korvi-signal-test --replay RUN.csv LAYOUT.ini [--speed FACTOR]

場域健康，搭配視窗、--headless 或 --replay：
  --health            學習每台讀取器的正常狀態（存於 LAYOUT.health.json）
                      並發出警示：連線中斷、讀取器無回報、參考標籤
                      失效、回報低於正常的一半。
  --baseline RUN.csv  先從此佈局的一份記錄學習（搭配 --health）。

每個標籤的位置，搭配 --headless：
  --locate-tags       依佈局的讀取器與勘查定位 TAG 1 與 TAG 2，
                      出現與消失時告知，並以 --mqtt 發布
                      （PREFIX/tags/TAG/position）。
  --locate-tag ID     也定位這個標籤（可重複）。

由勘查定位，不需要顯示器（輸入有誤時結束碼 2）：
  korvi-signal-test --locate LAYOUT.ini [--survey FILE.csv] [--points OTHER.csv] [--csv]

網路上的場域（MQTT）：
  --mqtt URL          將每次執行發布到 broker，搭配視窗或 --headless：
                      mqtt://[user@]host[:port]/[prefix]（預設 prefix
                      korvi/LAYOUT），mqtts:// 需搭配 --mqtt-ca FILE。
  --mqtt-readings     也發布每筆解碼後的讀值。
  --mqtt-password-file FILE  broker 密碼（否則取 KORVI_MQTT_PASSWORD）。
  korvi-signal-test --watch mqtt://host[:port]/PREFIX
                      在視窗中即時監看已發布的場域。
  korvi-signal-test --sites mqtt://host[:port]/korvi
                      列出 broker 上的場域；按兩下即可監看。
</translation>
    </message>
    <message>
        <location line="+113"/>
        <source>--web needs [ADDRESS:]PORT with a numeric address, not &quot;%1&quot;</source>
        <translation>--web 需要 [ADDRESS:]PORT，位址須為數字，而不是「%1」</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>--web needs a port from 0 to 65535, not &quot;%1&quot;</source>
        <translation>--web 需要 0 到 65535 的連接埠，而不是「%1」</translation>
    </message>
    <message>
        <location line="+67"/>
        <source>--list-ports takes nothing else</source>
        <translation>--list-ports 不接受其他參數</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>too many arguments</source>
        <translation>參數太多</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>--demo and --self-test cannot be combined</source>
        <translation>--demo 與 --self-test 不能同時使用</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+22"/>
        <source>%1 takes no layout file</source>
        <translation>%1 不接受佈局檔</translation>
    </message>
    <message>
        <location line="-20"/>
        <source>%1 cannot be used with --headless or --replay</source>
        <translation>%1 不能與 --headless 或 --replay 同時使用</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>--%1 is given more than once</source>
        <translation>--%1 重複指定</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>--watch and --sites cannot be used together</source>
        <translation>--watch 與 --sites 不能同時使用</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 cannot be used with --%2</source>
        <translation>%1 不能與 --%2 同時使用</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 needs a broker URL</source>
        <translation>%1 需要 broker URL</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>--mqtt needs a broker URL</source>
        <translation>--mqtt 需要 broker URL</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>--mqtt publishes live runs; it cannot be used with --replay</source>
        <translation>--mqtt 發布即時執行；不能與 --replay 同時使用</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>--%1 works only with --mqtt, --watch or --sites</source>
        <translation>--%1 只能搭配 --mqtt、--watch 或 --sites</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>--headless and --replay cannot be used together</source>
        <translation>--headless 與 --replay 不能同時使用</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>--headless needs a layout file</source>
        <translation>--headless 需要佈局檔</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>--record needs a file name</source>
        <translation>--record 需要檔名</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>--duration needs a number of seconds above 0, not &quot;%1&quot;</source>
        <translation>--duration 需要大於 0 的秒數，而不是「%1」</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>--%1 works only with --headless</source>
        <translation>--%1 只能搭配 --headless</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>--replay needs a recording</source>
        <translation>--replay 需要一份記錄</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>--replay needs a layout file after the recording</source>
        <translation>--replay 在記錄之後需要佈局檔</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>--speed needs a factor from 0.01 to 1000, not &quot;%1&quot;</source>
        <translation>--speed 需要 0.01 到 1000 的倍數，而不是「%1」</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>--speed works only with --replay</source>
        <translation>--speed 只能搭配 --replay</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>--record-dir needs a folder</source>
        <translation>--record-dir 需要資料夾</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>--web cannot be used with --self-test</source>
        <translation>--web 不能與 --self-test 同時使用</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>--health cannot be used with --demo or --self-test</source>
        <translation>--health 不能與 --demo 或 --self-test 同時使用</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>--baseline works only with --health</source>
        <translation>--baseline 只能搭配 --health</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>--baseline needs a recording</source>
        <translation>--baseline 需要一份記錄</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>--locate-tags works only with --headless</source>
        <translation>--locate-tags 只能搭配 --headless</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>--locate-tag needs a tag ID</source>
        <translation>--locate-tag 需要標籤 ID</translation>
    </message>
    <message>
        <location filename="../src/app/demo.cpp" line="+32"/>
        <source>cannot read %1: %2</source>
        <translation>無法讀取 %1：%2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 is no scenario: %2</source>
        <translation>%1 不是情境檔：%2</translation>
    </message>
    <message>
        <location line="+60"/>
        <source>the reader simulator reported %1 readers, the scenario has %2</source>
        <translation>讀取器模擬器回報 %1 台讀取器，情境有 %2 台</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>cannot reserve a loopback port: %1</source>
        <translation>無法保留本機回送連接埠：%1</translation>
    </message>
    <message>
        <location line="+58"/>
        <source>the demo file %1 is missing</source>
        <translation>缺少展示檔 %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>cannot copy %1 to %2</source>
        <translation>無法將 %1 複製到 %2</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>the reader simulator did not start: %1</source>
        <translation>讀取器模擬器未啟動：%1</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>the reader simulator did not get ready%1%2</source>
        <translation>讀取器模擬器未就緒%1%2</translation>
    </message>
    <message>
        <location filename="../src/app/selftest.cpp" line="+89"/>
        <source>demo layout opened: %1 readers from %2</source>
        <translation>已開啟展示佈局：%1 台讀取器，來自 %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>demo floor plan shown</source>
        <translation>已顯示展示平面圖</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>edit mode</source>
        <translation>編輯模式</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>LOAD MAP copy: %1</source>
        <translation>LOAD MAP 副本：%1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>none</source>
        <translation>無</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>LOAD MAP copy is in the data folder, not the program folder</source>
        <translation>LOAD MAP 副本位於資料資料夾，而非程式資料夾</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>no error shown</source>
        <translation>未顯示錯誤</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>edit cancelled</source>
        <translation>已取消編輯</translation>
    </message>
    <message>
        <location filename="../src/mqtt/mqttwiring.cpp" line="+73"/>
        <location line="+359"/>
        <source>--watch needs the site&apos;s prefix in the URL: mqtt://host/korvi/SITE</source>
        <translation>--watch 的 URL 需要場域的 prefix：mqtt://host/korvi/SITE</translation>
    </message>
    <message>
        <location line="-356"/>
        <source>mqtts:// needs the broker&apos;s certificate authority: --mqtt-ca FILE</source>
        <translation>mqtts:// 需要 broker 的憑證授權檔：--mqtt-ca FILE</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>cannot read the certificate authority file %1</source>
        <translation>無法讀取憑證授權檔 %1</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>publishing to %1</source>
        <translation>發布到 %1</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Stop publishing to MQTT</source>
        <translation>停止發布到 MQTT</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Publish to MQTT…</source>
        <translation>發布到 MQTT…</translation>
    </message>
    <message>
        <location line="+62"/>
        <source>Publish to MQTT</source>
        <translation>發布到 MQTT</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>from KORVI_MQTT_PASSWORD when empty</source>
        <translation>留空時取 KORVI_MQTT_PASSWORD</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Publish every reading</source>
        <translation>發布每筆讀值</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Broker URL</source>
        <translation>Broker URL</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Cannot publish to MQTT: %1</source>
        <translation>無法發布到 MQTT：%1</translation>
    </message>
    <message>
        <location line="+77"/>
        <source>broker not connected</source>
        <translation>broker 未連線</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>waiting for the site</source>
        <translation>等待場域</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%1 — %2 (%3)</source>
        <extracomment>The watch window&apos;s title: the caption, the watched site&apos;s prefix, its state.</extracomment>
        <translation>%1 — %2（%3）</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Site health: %1 open: %2</source>
        <translation>場域健康：%1 項未解除：%2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>; and %1 more</source>
        <translation>；另有 %1 項</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>The site publishes no plan.</source>
        <translation>場域沒有發布平面圖。</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Waiting for the site&apos;s plan…</source>
        <translation>等待場域的平面圖…</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Loading the plan (%1 x %2 pixels)…</source>
        <translation>載入平面圖中（%1 x %2 像素）…</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Plan not shown: %1.</source>
        <translation>未顯示平面圖：%1。</translation>
    </message>
    <message>
        <location line="+73"/>
        <source>%1 — sites on %2</source>
        <translation>%1 — %2 上的場域</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Status</source>
        <translation>狀態</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Run</source>
        <translation>執行</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Readers connected</source>
        <translation>已連線讀取器</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Weakest TAG 1</source>
        <translation>TAG 1 最弱</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open alerts</source>
        <translation>未解除警示</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>MQTT: listing the sites on %1 again</source>
        <translation>MQTT：重新列出 %1 上的場域</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>MQTT: cannot reach the broker: %1; retrying</source>
        <translation>MQTT：無法連到 broker：%1；重試中</translation>
    </message>
    <message>
        <location line="-179"/>
        <location line="+307"/>
        <source>offline</source>
        <translation>離線</translation>
    </message>
    <message>
        <location line="-303"/>
        <location line="+305"/>
        <source>online</source>
        <translation>上線</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>running</source>
        <translation>執行中</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <location filename="../src/record/recordingcontrol.cpp" line="+168"/>
        <source>Replay of %1 cannot be played: %2</source>
        <translation>無法播放 %1 的重播：%2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>▶ Replay of %1</source>
        <translation>▶ 重播 %1</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Replay of %1 ended. Start plays it again.</source>
        <translation>%1 的重播已結束。按 Start 重新播放。</translation>
    </message>
    <message>
        <location filename="../src/serial/serialports.cpp" line="+43"/>
        <location line="+4"/>
        <source>it cannot be written</source>
        <translation>無法寫入</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>it is not a settings file this program can read</source>
        <translation>不是本程式能讀取的設定檔</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>port map</source>
        <translation>連接埠對照表</translation>
    </message>
    <message>
        <location line="+83"/>
        <location line="+16"/>
        <source>cannot keep the port map in %1: %2</source>
        <translation>無法將連接埠對照表存於 %1：%2</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>COM%1 → %2 (%3)</source>
        <translation>COM%1 → %2（%3）</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>, missing</source>
        <translation>，不存在</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>, now %1</source>
        <translation>，目前為 %1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Serial ports present:
</source>
        <translation>現有的序列埠：
</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>  none
</source>
        <translation>  無
</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>stable path</source>
        <translation>固定路徑</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>serial number</source>
        <translation>序號</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>USB id</source>
        <translation>USB ID</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>mapped to</source>
        <translation>對應到</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>
Port map (%1):
</source>
        <translation>
連接埠對照表（%1）：
</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>  no entries
</source>
        <translation>  沒有項目
</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>  COM%1 -&gt; %2  (%3)
</source>
        <translation>  COM%1 -&gt; %2  （%3）
</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>present as %1</source>
        <translation>目前為 %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>
COM numbers without an entry: %1
</source>
        <translation>
沒有項目的 COM 編號：%1
</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>COM n is /dev/ttyS&lt;n-1&gt;</source>
        <translation>COM n 為 /dev/ttyS&lt;n-1&gt;</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>COM n is %1/COM&lt;n&gt; (KORVI_SERIAL_DIR)</source>
        <translation>COM n 為 %1/COM&lt;n&gt;（KORVI_SERIAL_DIR）</translation>
    </message>
    <message>
        <location filename="../src/survey/certificate.cpp" line="+158"/>
        <source>predicted %1 % of the zone after</source>
        <translation>之後預測達區域的 %1 %</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>add a reader at %1: %2</source>
        <translation>在 %1 新增讀取器：%2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>move reader %1 &quot;%2&quot; from %3 to %4: %5</source>
        <translation>將讀取器 %1「%2」從 %3 移到 %4：%5</translation>
    </message>
    <message>
        <location line="+4"/>
        <source> (not enough alone: more readers are needed)</source>
        <translation>（單靠此項不足：需要更多讀取器）</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>pass by prediction</source>
        <translation>依預測通過</translation>
    </message>
    <message>
        <location line="+146"/>
        <source>not judged: no positioning figures</source>
        <translation>未判定：沒有定位數據</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>not judged: the positioning figures are in pixels (the plan has no scale)</source>
        <translation>未判定：定位數據以像素為單位（平面圖沒有比例尺）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>p90 %1 m %2 %3 m over %4 points: %5</source>
        <translation>p90 %1 m %2 %3 m，共 %4 點：%5</translation>
    </message>
    <message>
        <location line="-147"/>
        <location line="+152"/>
        <source>fail</source>
        <translation>未通過</translation>
    </message>
    <message>
        <location line="-158"/>
        <location line="+158"/>
        <source>pass</source>
        <translation>通過</translation>
    </message>
    <message>
        <location filename="../src/survey/certificatereport.cpp" line="+43"/>
        <location filename="../src/survey/surveyreport.cpp" line="+70"/>
        <source>%1, %2 px</source>
        <translation>%1, %2 px</translation>
    </message>
    <message>
        <location line="+7"/>
        <location filename="../src/survey/surveyreport.cpp" line="+48"/>
        <source>%1 px²</source>
        <translation>%1 px²</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+6"/>
        <source>%1 cannot be read: %2</source>
        <translation>無法讀取 %1：%2</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Zone</source>
        <translation>區域</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+45"/>
        <location line="+45"/>
        <source>Requirement</source>
        <translation>要求</translation>
    </message>
    <message>
        <location line="-90"/>
        <source>Measured</source>
        <translation>實測</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Predicted</source>
        <translation>預測</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+52"/>
        <location line="+42"/>
        <source>Result</source>
        <translation>結果</translation>
    </message>
    <message>
        <location line="-73"/>
        <source>Hand-over certificate %1</source>
        <translation>交付證書 %1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Hand-over certificate %1, %2</source>
        <translation>交付證書 %1，%2</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Hand-over certificate</source>
        <translation>交付證書</translation>
    </message>
    <message>
        <location filename="../src/mqtt/mqttwiring.cpp" line="-158"/>
        <location filename="../src/survey/certificatereport.cpp" line="+2"/>
        <location filename="../src/survey/surveyreport.cpp" line="+85"/>
        <source>Site</source>
        <translation>場域</translation>
    </message>
    <message>
        <location filename="../src/survey/certificatereport.cpp" line="+1"/>
        <location filename="../src/survey/surveyreport.cpp" line="+1"/>
        <source>Layout file</source>
        <translation>佈局檔</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Survey file</source>
        <translation>勘查檔</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/survey/surveyreport.cpp" line="+1"/>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/survey/surveyreport.cpp" line="+3"/>
        <source>Surveyor</source>
        <translation>勘查人員</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/survey/surveyreport.cpp" line="+1"/>
        <source>Customer</source>
        <translation>客戶</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Survey</source>
        <translation>勘查</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>%1 points and route samples, reach %2</source>
        <translation>%1 個點與路線取樣，涵蓋半徑 %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <location filename="../src/survey/surveyreport.cpp" line="-98"/>
        <source>%1 px</source>
        <translation>%1 px</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Left out</source>
        <translation>未採用</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>nothing of the survey file</source>
        <translation>勘查檔全部採用</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 of %2 zones fail</source>
        <translation>%2 個區域中有 %1 個未通過</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>every zone passes, %1 of them by prediction</source>
        <translation>全部區域通過，其中 %1 個依預測通過</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>every zone passes on the survey</source>
        <translation>全部區域依勘查通過</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The requirement holds for every zone that sets none of its own; the table names each zone&apos;s.</source>
        <translation>未自訂要求的區域都適用此要求；表格列出每個區域的要求。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Measured: share of the zone where the survey reaches and the requirement is met. Predicted: share beyond the survey&apos;s reach that the reader model predicts to meet it. A zone passes on the measured share alone, passes by prediction when only both together meet the requirement, and fails otherwise.</source>
        <translation>實測：區域內勘查涵蓋且符合要求的比例。預測：勘查涵蓋範圍之外、讀取器模型預測符合要求的比例。區域僅憑實測比例即達標者為通過；需兩者合計才達標者為依預測通過；其餘為未通過。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Files it was made from</source>
        <translation>製作依據的檔案</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Layout file SHA-256: %1</source>
        <translation>佈局檔 SHA-256：%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Survey file SHA-256: %1</source>
        <translation>勘查檔 SHA-256：%1</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Zone: %1</source>
        <translation>區域：%1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Area</source>
        <translation>面積</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Measured share</source>
        <translation>實測比例</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Predicted share</source>
        <translation>預測比例</translation>
    </message>
    <message>
        <location line="+1"/>
        <source> (beyond the survey&apos;s reach: %1)</source>
        <translation>（勘查涵蓋範圍之外：%1）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Positioning</source>
        <translation>定位</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fix</source>
        <translation>改善方式</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>none found by the model</source>
        <translation>模型找不到改善方式</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>none needed</source>
        <translation>不需要</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The map: the measured coverage of the best reader; failing cells in red; cells beyond the survey&apos;s reach predicted to meet the requirement dotted blue; a fix&apos;s place as a hollow square.</source>
        <translation>地圖：最佳讀取器的實測涵蓋範圍；未通過的格子為紅色；勘查涵蓋範圍之外、預測符合要求的格子為藍點；改善方式的位置為空心方塊。</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Failing cells: %1 within %2 to %3</source>
        <translation>未通過的格子：%1 個，範圍 %2 至 %3</translation>
    </message>
    <message>
        <location line="+7"/>
        <location filename="../src/survey/surveyreport.cpp" line="+185"/>
        <source>Readers</source>
        <translation>讀取器</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 heard, %2 not</source>
        <translation>收到 %1，未收到 %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>not modelled: %1</source>
        <translation>未建模：%1</translation>
    </message>
    <message>
        <location line="+3"/>
        <location filename="../src/survey/coveragewindow.cpp" line="+99"/>
        <location line="+21"/>
        <location filename="../src/survey/surveypictures_main.cpp" line="+128"/>
        <location filename="../src/survey/surveyreport.cpp" line="-50"/>
        <source>Slot</source>
        <translation>槽位</translation>
    </message>
    <message>
        <location line="+0"/>
        <location filename="../src/survey/surveyreport.cpp" line="+0"/>
        <source>Reader</source>
        <translation>讀取器</translation>
    </message>
    <message>
        <location line="+0"/>
        <location filename="../src/survey/coveragewindow.cpp" line="+0"/>
        <location filename="../src/survey/surveypictures_main.cpp" line="+0"/>
        <location filename="../src/survey/surveyreport.cpp" line="+67"/>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Survey points</source>
        <translation>勘查點</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Offset</source>
        <translation>偏移</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Slope</source>
        <translation>斜率</translation>
    </message>
    <message>
        <location line="+11"/>
        <location filename="../src/survey/surveyreport.cpp" line="+16"/>
        <source>the folder %1 does not exist</source>
        <translation>資料夾 %1 不存在</translation>
    </message>
    <message>
        <location line="+4"/>
        <location filename="../src/survey/surveyreport.cpp" line="+4"/>
        <source>%1 is a folder</source>
        <translation>%1 是資料夾</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the certificate could not be drawn</source>
        <translation>無法繪製證書</translation>
    </message>
    <message>
        <location filename="../src/survey/certifycommand.cpp" line="+43"/>
        <location filename="../src/survey/modelcommand.cpp" line="+169"/>
        <source>%1 needs a value</source>
        <translation>%1 需要一個值</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>unknown option &quot;%1&quot; for --certify</source>
        <translation>--certify 不認得選項「%1」</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>--certify needs --out FILE.pdf</source>
        <translation>--certify 需要 --out FILE.pdf</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>%1 is no layout file</source>
        <translation>%1 不是佈局檔</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>%1 has no zones (draw them with &quot;Zones…&quot; on the map menu)</source>
        <translation>%1 沒有區域（請用地圖選單的「Zones…」繪製）</translation>
    </message>
    <message>
        <location line="+8"/>
        <location filename="../src/survey/locatecommand.cpp" line="+127"/>
        <location filename="../src/survey/modelcommand.cpp" line="-58"/>
        <source>%1 has no readers</source>
        <translation>%1 沒有讀取器</translation>
    </message>
    <message>
        <location line="+3"/>
        <location filename="../src/survey/modelcommand.cpp" line="-26"/>
        <source>no survey: %1 does not exist</source>
        <translation>沒有勘查：%1 不存在</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>survey %1: %2</source>
        <translation>勘查 %1：%2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>survey %1 has no point of the layout&apos;s readers</source>
        <translation>勘查 %1 沒有此佈局讀取器的點</translation>
    </message>
    <message>
        <location line="+73"/>
        <source>the certificate could not be written to %1: %2</source>
        <translation>無法將證書寫入 %1：%2</translation>
    </message>
    <message>
        <location filename="../src/survey/coveragepicture.cpp" line="+53"/>
        <source>Difference map</source>
        <translation>差異圖</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+27"/>
        <source>Reader: %1</source>
        <translation>讀取器：%1</translation>
    </message>
    <message>
        <location line="-24"/>
        <source>Of the area surveyed in both,</source>
        <translation>在兩次都勘查的範圍中，</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>by more than one band:</source>
        <translation>相差超過一個等級：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>  better: %1 %</source>
        <translation>  變好：%1 %</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>  worse: %1 %</source>
        <translation>  變差：%1 %</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>After minus before (signal units)</source>
        <translation>之後減之前（訊號單位）</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+87"/>
        <source>better</source>
        <translation>變好</translation>
    </message>
    <message>
        <location line="-87"/>
        <location line="+77"/>
        <source>worse</source>
        <translation>變差</translation>
    </message>
    <message>
        <location line="-72"/>
        <source>Coverage map</source>
        <translation>涵蓋範圍圖</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Points: %1</source>
        <translation>點數：%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Threshold: %1</source>
        <translation>門檻：%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Below threshold: %1 %</source>
        <translation>低於門檻：%1 %</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>  of the surveyed area</source>
        <translation>  （佔勘查範圍）</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>hole</source>
        <translation>死角</translation>
    </message>
    <message>
        <location line="+207"/>
        <source>at least %1</source>
        <translation>至少 %1</translation>
    </message>
    <message>
        <location line="+20"/>
        <location filename="../src/survey/predictedpicture.cpp" line="+112"/>
        <source>the floor plan is too large for a picture</source>
        <translation>平面圖太大，無法製成圖片</translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+21"/>
        <location filename="../src/survey/predictedpicture.cpp" line="+5"/>
        <location line="+19"/>
        <source>cannot write %1: %2</source>
        <translation>無法寫入 %1：%2</translation>
    </message>
    <message>
        <location line="-16"/>
        <source>Coverage map %1</source>
        <translation>涵蓋範圍圖 %1</translation>
    </message>
    <message>
        <location line="+11"/>
        <location filename="../src/survey/predictedpicture.cpp" line="-5"/>
        <source>cannot write %1 as PNG</source>
        <translation>無法將 %1 寫成 PNG</translation>
    </message>
    <message>
        <location filename="../src/survey/coveragewindow.cpp" line="-56"/>
        <source>1 point</source>
        <translation>1 個點</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>%1 points</source>
        <translation>%1 個點</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Readers of the run started %1: %2 of %3 reporting</source>
        <translation>%1 開始執行時的讀取器：%3 台中 %2 台有回報</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+21"/>
        <location filename="../src/survey/surveypictures_main.cpp" line="+0"/>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <location line="-21"/>
        <location line="+21"/>
        <source>Model</source>
        <translation>型號</translation>
    </message>
    <message>
        <location line="-21"/>
        <location line="+21"/>
        <source>Link</source>
        <translation>連線</translation>
    </message>
    <message>
        <location line="-21"/>
        <source>State</source>
        <translation>狀態</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Reports</source>
        <translation>回報數</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>TAG %1
%2</source>
        <translation>TAG %1
%2</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>reopened</source>
        <translation>已重新開啟</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Readers of the layout (no run in this window yet)</source>
        <translation>佈局的讀取器（此視窗尚未執行）</translation>
    </message>
    <message>
        <location filename="../src/survey/locatecommand.cpp" line="-61"/>
        <source>%1 needs a file</source>
        <translation>%1 需要一個檔案</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>unknown option &quot;%1&quot; for --locate</source>
        <translation>--locate 不認得選項「%1」</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>no %1: %2 does not exist</source>
        <translation>沒有 %1：%2 不存在</translation>
    </message>
    <message>
        <location line="+5"/>
        <location filename="../src/survey/modelcommand.cpp" line="+5"/>
        <source>%1 %2 has no point of the layout&apos;s readers</source>
        <translation>%1 %2 沒有此佈局讀取器的點</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>--locate needs a layout file</source>
        <translation>--locate 需要佈局檔</translation>
    </message>
    <message>
        <location line="+2"/>
        <location filename="../src/survey/modelcommand.cpp" line="+8"/>
        <source>%1 does not exist</source>
        <translation>%1 不存在</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>readers without a place on the plan (no Top or Left): %1</source>
        <translation>讀取器在平面圖上沒有位置（沒有 Top 或 Left）：%1</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>no point of %1 was heard by any reader</source>
        <translation>%1 沒有任何點被讀取器收到</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>point %1: %2</source>
        <translation>點 %1：%2</translation>
    </message>
    <message>
        <location filename="../src/survey/modelcommand.cpp" line="+47"/>
        <source>too few points to fit reader %1</source>
        <translation>點數太少，無法擬合讀取器 %1</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>give one of --survey-model and --suggest-readers</source>
        <translation>請指定 --survey-model 或 --suggest-readers 其中之一</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>unknown option &quot;%1&quot; for %2</source>
        <translation>%2 不認得選項「%1」</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>bad value &quot;%1&quot; for %2 (--threshold 0..255, --count 1..100, --share 1..100, --area surveyed|plan)</source>
        <translation>%2 的值「%1」有誤（--threshold 0..255、--count 1..100、--share 1..100、--area surveyed|plan）</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>--suggest-readers needs --threshold VALUE</source>
        <translation>--suggest-readers 需要 --threshold VALUE</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>--points goes with --survey-model</source>
        <translation>--points 需搭配 --survey-model</translation>
    </message>
    <message>
        <location filename="../src/survey/predictedpicture.cpp" line="-9"/>
        <source>Predicted coverage %1</source>
        <translation>預測涵蓋範圍 %1</translation>
    </message>
    <message>
        <location filename="../src/survey/surveycontroller.cpp" line="+37"/>
        <source>Route %1, sample %2</source>
        <translation>路線 %1，取樣 %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Point %1</source>
        <translation>第 %1 點</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>: heard by %1 of %2 readers</source>
        <translation>：%2 台讀取器中有 %1 台收到</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1: not heard</source>
        <translation>%1：未收到</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: %2 (%3 reports; mean %4, lowest %5, highest %6)</source>
        <translation>%1：%2（%3 筆回報；平均 %4，最低 %5，最高 %6）</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%1: %2 (%3 reports)</source>
        <translation>%1：%2（%3 筆回報）</translation>
    </message>
    <message>
        <location filename="../src/survey/surveyreport.cpp" line="-280"/>
        <source>mean of each point&apos;s window</source>
        <translation>各點時段的平均值</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>lowest of each point&apos;s window</source>
        <translation>各點時段的最低值</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>newest of each point&apos;s window</source>
        <translation>各點時段的最新值</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Coverage: all readers (best)</source>
        <translation>涵蓋範圍：所有讀取器（最佳）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Coverage: reader %1 (slot %2)</source>
        <translation>涵蓋範圍：讀取器 %1（槽位 %2）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Below %1: %2 of the surveyed area (%3 of %4)</source>
        <translation>低於 %1：佔勘查範圍 %2（%4 中的 %3）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Measured at %1 of %2 points and route samples</source>
        <translation>在 %2 個點與路線取樣中的 %1 個有實測</translation>
    </message>
    <message>
        <location line="+86"/>
        <location line="+69"/>
        <source>all readers (best)</source>
        <translation>所有讀取器（最佳）</translation>
    </message>
    <message>
        <location line="-48"/>
        <source>Survey report %1</source>
        <translation>勘查報告 %1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Survey report %1, %2</source>
        <translation>勘查報告 %1，%2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Survey report</source>
        <translation>勘查報告</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>TAG 1</source>
        <translation>TAG 1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>TAG 2</source>
        <translation>TAG 2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Summary</source>
        <translation>摘要</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 pixels per metre</source>
        <translation>每公尺 %1 像素</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>none (lengths and areas in picture pixels)</source>
        <translation>無（長度與面積以圖片像素計）</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+27"/>
        <location line="+57"/>
        <source>Points</source>
        <translation>點數</translation>
    </message>
    <message>
        <location line="-83"/>
        <source>Walked routes</source>
        <translation>行走路線</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 (%2 samples)</source>
        <translation>%1（%2 個取樣）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Route length</source>
        <translation>路線長度</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Plan scale</source>
        <translation>平面圖比例尺</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Reach</source>
        <translation>涵蓋半徑</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Value mapped</source>
        <translation>對應的數值</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Threshold</source>
        <translation>門檻</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+20"/>
        <source>Surveyed area</source>
        <translation>勘查面積</translation>
    </message>
    <message>
        <location line="-19"/>
        <source>Covered area</source>
        <translation>涵蓋面積</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 (%2 with the best reader)</source>
        <translation>%1（最佳讀取器訊號%2）</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Below threshold</source>
        <translation>低於門檻</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 of the surveyed area (best reader)</source>
        <translation>佔勘查範圍 %1（最佳讀取器）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Share of the surveyed area below %1, by reader</source>
        <translation>各讀取器低於 %1 的勘查範圍比例</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Below</source>
        <translation>低於</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Positioning error</source>
        <translation>定位誤差</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>worst %1 %2; each point located from its own readings with every point within 1 m of it left out of the readers&apos; models</source>
        <translation>最差 %1 %2；每一點只用它自己的讀數定位，讀取器的模型不含它 1 公尺內的任何點</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Predicted coverage: all readers (best)</source>
        <translation>預測涵蓋範圍：所有讀取器（最佳）</translation>
    </message>
    <message>
        <location filename="../src/mqtt/mqttwiring.cpp" line="+159"/>
        <location filename="../src/survey/surveyreport.cpp" line="+27"/>
        <source>%1 of %2</source>
        <translation>%2 中的 %1</translation>
    </message>
    <message>
        <location filename="../src/survey/surveyreport.cpp" line="+1"/>
        <location filename="../src/views/statustip.cpp" line="+52"/>
        <source>not heard</source>
        <translation>未收到</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Point</source>
        <translation>點</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Route</source>
        <translation>路線</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Time</source>
        <translation>時間</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Heard by</source>
        <translation>收到的讀取器</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Best value</source>
        <translation>最佳值</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>the survey has no points yet</source>
        <translation>勘查尚無任何點</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>the report could not be drawn</source>
        <translation>無法繪製報告</translation>
    </message>
    <message>
        <location filename="../src/views/mappicture.cpp" line="+118"/>
        <source>(layout not saved)</source>
        <translation>（佈局未儲存）</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>TAG 1: %1</source>
        <translation>TAG 1：%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>TAG 2: %1</source>
        <translation>TAG 2：%1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>no report yet</source>
        <translation>尚無回報</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>not heard / stale</source>
        <translation>未收到 / 過期</translation>
    </message>
    <message>
        <location line="+77"/>
        <source>the PDF could not be started</source>
        <translation>無法開始製作 PDF</translation>
    </message>
    <message>
        <location filename="../src/views/statustip.cpp" line="-37"/>
        <source>%1 s ago</source>
        <translation>%1 秒前</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 min ago</source>
        <translation>%1 分鐘前</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>reopened %1 after the port came back</source>
        <translation>連接埠恢復後於 %1 重新開啟</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>TAG %1: %2</source>
        <translation>TAG %1：%2</translation>
    </message>
    <message>
        <location filename="../src/app/filedialogs.cpp" line="+47"/>
        <source>%1
File not found.
Please verify the correct file name was given.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/serial/serialportswindow.cpp" line="+278"/>
        <source>Serial ports…</source>
        <translation>序列埠…</translation>
    </message>
    <message>
        <location filename="../src/survey/surveypictures_main.cpp" line="-1"/>
        <source>Readers of the layout</source>
        <translation>佈局的讀取器</translation>
    </message>
    <message>
        <location filename="../src/survey/locatingerrorpicture.cpp" line="+26"/>
        <source>located within 1 m: green, 1 to 2 m: yellow, 2 to 3 m: orange, 3 m or more: red; grey: heard by no reader; a line to where it was located</source>
        <translation>定位誤差 1 公尺內：綠色，1 至 2 公尺：黃色，2 至 3 公尺：橘色，3 公尺以上：紅色；灰色：沒有讀取器收到；線條連到定位出的位置</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>located within 30 px: green, 30 to 60 px: yellow, 60 to 90 px: orange, 90 px or more: red; grey: heard by no reader; a line to where it was located</source>
        <translation>定位誤差 30 像素內：綠色，30 至 60 像素：黃色，60 至 90 像素：橘色，90 像素以上：紅色；灰色：沒有讀取器收到；線條連到定位出的位置</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>positioning on this site: no survey point was heard by any reader</source>
        <translation>此場域的定位：沒有任何勘查點被讀取器收到</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>positioning on this site: median %1 %4, p90 %2 %4, from %3 points</source>
        <translation>此場域的定位：中位數 %1 %4，p90 %2 %4，共 %3 點</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <location filename="../src/app/frmmain.cpp" line="+724"/>
        <source>Fit plan</source>
        <translation>符合視窗</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Zoom 100 %</source>
        <translation>縮放 100 %</translation>
    </message>
    <message>
        <location filename="../src/editor/frmmain_editor.cpp" line="+201"/>
        <source>Stop the run before adding a reader to the layout</source>
        <translation>請先停止執行，再將讀取器加入佈局</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Load or save the layout before adding a reader to it</source>
        <translation>請先載入或儲存佈局，再加入讀取器</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The layout has no free slot for another reader</source>
        <translation>佈局已沒有空的槽位可放讀取器</translation>
    </message>
    <message>
        <location line="+195"/>
        <source>The floor plan could not be loaded from
%1

%2

The map keeps the plan it shows.</source>
        <translation>無法從
%1
載入平面圖

%2

地圖保留目前顯示的平面圖。</translation>
    </message>
    <message>
        <location filename="../src/layout/frmmain_layout.cpp" line="+52"/>
        <source>was not found.</source>
        <translation>找不到。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>was found neither in
%1
nor beside the layout.</source>
        <translation>在
%1
及佈局旁都找不到。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The floor plan &quot;%1&quot; that the layout
%2
asks for %3

The map stays blank; the layout keeps the name.</source>
        <translation>佈局
%2
所需的平面圖「%1」%3

地圖保持空白；佈局保留此檔名。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The floor plan
%1
could not be loaded:
%2

The map stays blank; the layout keeps the name.</source>
        <translation>無法載入平面圖
%1
：
%2

地圖保持空白；佈局保留此檔名。</translation>
    </message>
    <message>
        <location line="+146"/>
        <source>%1 pixels per metre is no usable plan scale.</source>
        <translation>每公尺 %1 像素不是可用的平面圖比例尺。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Save the layout first: the plan scale is kept in the layout file.</source>
        <translation>請先儲存佈局：平面圖比例尺存於佈局檔中。</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Save the layout first.</source>
        <translation>請先儲存佈局。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1
is no longer on disk (a folder moved or removed?). Nothing was written: save the layout again first.</source>
        <translation>%1
已不在磁碟上（資料夾被移動或刪除？）。未寫入任何內容：請先重新儲存佈局。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1
has been changed on disk since this window loaded or saved it, perhaps by another window or program. Nothing was written: load the layout again first.</source>
        <translation>%1
在此視窗載入或儲存後已在磁碟上被修改，可能是其他視窗或程式所為。未寫入任何內容：請先重新載入佈局。</translation>
    </message>
    <message>
        <location line="+95"/>
        <source>The layout could not be saved to
%1

%2</source>
        <translation>無法將佈局儲存到
%1

%2</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>  #%1 &quot;%2&quot;: %3</source>
        <translation>  #%1「%2」：%3</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The layout file&apos;s code page %1 cannot hold some characters of these device names:

%2

Saved anyway, each of these characters becomes &quot;?&quot; in the file.</source>
        <translation>佈局檔的字碼頁 %1 無法容納下列裝置名稱中的部分字元：

%2

若仍要儲存，這些字元在檔案中會變成「?」。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Save anyway</source>
        <translation>仍要儲存</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+33"/>
        <source>Back to editing</source>
        <translation>返回編輯</translation>
    </message>
    <message>
        <location line="-19"/>
        <source>%1
already exists and is not the layout being edited.

Replace it with this layout?</source>
        <translation>%1
已存在，且不是正在編輯的佈局。

要以此佈局取代它嗎？</translation>
    </message>
    <message>
        <location line="+3"/>
        <location filename="../src/tags/frmmain_tags.cpp" line="+234"/>
        <source>Replace</source>
        <translation>取代</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Don&apos;t replace</source>
        <translation>不要取代</translation>
    </message>
    <message>
        <location line="+8"/>
        <source> (last changed %1)</source>
        <translation>（最後修改於 %1）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1
has been changed on disk%2 since this window loaded or saved it, perhaps by another window or program.

Replacing it loses those changes. Back to editing writes nothing; the layout can then be saved under another name.</source>
        <translation>%1
在此視窗載入或儲存後已在磁碟上被修改%2，可能是其他視窗或程式所為。

取代會失去那些修改。返回編輯則不寫入任何內容；之後可用其他名稱儲存佈局。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Replace anyway</source>
        <translation>仍要取代</translation>
    </message>
    <message>
        <location filename="../src/tags/frmmain_tags.cpp" line="-108"/>
        <source>The tag list could not be saved to
%1

%2</source>
        <translation>無法將標籤清單儲存到
%1

%2</translation>
    </message>
    <message>
        <location line="+103"/>
        <source>The tag list TAG %1 in
%2
has been changed by another window or program since this window loaded or saved it.

Replace it with the list shown here, or keep the file&apos;s list (the window then shows it)?</source>
        <translation>%2
中的標籤清單 TAG %1 在此視窗載入或儲存後已被其他視窗或程式修改。

要以此處顯示的清單取代，還是保留檔案中的清單（視窗將改為顯示它）？</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Keep the file&apos;s list</source>
        <translation>保留檔案中的清單</translation>
    </message>
</context>
<context>
    <name>korvi::BrokerUrl</name>
    <message>
        <location filename="../src/mqtt/mqtturl.cpp" line="+30"/>
        <source>the broker URL &quot;%1&quot; %2</source>
        <translation>broker URL「%1」%2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>is not a URL (mqtt://[user@]host[:port]/[prefix])</source>
        <translation>不是 URL（mqtt://[user@]host[:port]/[prefix]）</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>is not mqtt:// or mqtts://</source>
        <translation>不是 mqtt:// 或 mqtts://</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>holds a password; give it in KORVI_MQTT_PASSWORD or with --mqtt-password-file instead</source>
        <translation>含有密碼；請改以 KORVI_MQTT_PASSWORD 或 --mqtt-password-file 提供</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>names no broker host</source>
        <translation>沒有指定 broker 主機</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>has a port outside 1..65535</source>
        <translation>的連接埠不在 1..65535 之間</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>has a query or fragment; only a topic prefix may follow the host</source>
        <translation>含有查詢或片段；主機之後只能接主題 prefix</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>has a prefix with &apos;+&apos;, &apos;#&apos; or an empty level</source>
        <translation>的 prefix 含有「+」、「#」或空的層級</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>cannot read the password file %1: %2</source>
        <translation>無法讀取密碼檔 %1：%2</translation>
    </message>
</context>
<context>
    <name>korvi::CommandLine</name>
    <message>
        <location filename="../src/app/commandline.cpp" line="-267"/>
        <source>--lang needs a language: en or zh_TW</source>
        <translation>--lang 需要語言：en 或 zh_TW</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>--lang: &quot;%1&quot; is not a language; use en or zh_TW</source>
        <translation>--lang：「%1」不是語言；請用 en 或 zh_TW</translation>
    </message>
</context>
<context>
    <name>korvi::CoverageWindow</name>
    <message>
        <location filename="../src/survey/coveragewindow.cpp" line="+137"/>
        <source>Coverage map</source>
        <translation>涵蓋範圍圖</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Reader:</source>
        <translation>讀取器：</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Threshold:</source>
        <translation>門檻：</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Value:</source>
        <translation>數值：</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>newest</source>
        <translation>最新</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>mean</source>
        <translation>平均</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>lowest</source>
        <translation>最低</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Which value of each point&apos;s readings is mapped: the newest, or the mean or lowest of the seconds the point was taken over</source>
        <translation>每個點的讀值以哪一個對應到地圖：最新值，或取點那幾秒的平均值或最低值</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Reach:</source>
        <translation>涵蓋半徑：</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>How far from a point its measurement counts on the map</source>
        <translation>一個點的量測在地圖上涵蓋多遠</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 px (the plan has no scale)</source>
        <translation>%1 px（平面圖沒有比例尺）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Export…</source>
        <translation>匯出…</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Compare with…</source>
        <translation>比較…</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>this survey is after</source>
        <translation>此勘查為之後</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>this survey is before</source>
        <translation>此勘查為之前</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Stop comparing</source>
        <translation>停止比較</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Survey report…</source>
        <translation>勘查報告…</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Predicted coverage…</source>
        <translation>預測涵蓋範圍…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>A model of each reader fitted from this survey: its map over the whole plan, &quot;what if&quot; and where to add readers</source>
        <translation>依此勘查擬合每台讀取器的模型：整張平面圖的涵蓋範圍、「假如」試算，以及要在哪裡增設讀取器</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>After minus before, in signal units</source>
        <translation>之後減之前，以訊號單位計</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Positioning error map…</source>
        <translation>定位誤差圖…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Where on the plan a tag is located worst: each survey point coloured by how far from where it was taken it is located</source>
        <translation>平面圖上哪裡的標籤定位最差：每個勘查點依定位結果離實際位置多遠上色</translation>
    </message>
    <message>
        <location line="+85"/>
        <source>Difference: %1 (after) minus %2 (before)</source>
        <translation>差異：%1（之後）減 %2（之前）</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+14"/>
        <source>all readers (best)</source>
        <translation>所有讀取器（最佳）</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>The two surveys have no area in common</source>
        <translation>兩次勘查沒有共同範圍</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Better by more than one band: %1 %, worse by more than one band: %2 % of the area surveyed in both</source>
        <translation>在兩次都勘查的範圍中，變好超過一個等級：%1 %，變差超過一個等級：%2 %</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>No survey points yet</source>
        <translation>尚無勘查點</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 % of the surveyed area is below %2 (%3)</source>
        <translation>勘查範圍的 %1 % 低於 %2（%3）</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>%1
already exists.

Replace it?</source>
        <translation>%1
已存在。

要取代它嗎？</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Replace</source>
        <translation>取代</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Don&apos;t replace</source>
        <translation>不要取代</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>PNG picture (*.png);;PDF document (*.pdf)</source>
        <translation>PNG 圖片 (*.png);;PDF 文件 (*.pdf)</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>The coverage map was not exported: %1</source>
        <translation>未匯出涵蓋範圍圖：%1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Survey files (*.csv)</source>
        <translation>勘查檔 (*.csv)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The surveys were not compared: %1</source>
        <translation>未比較勘查：%1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 is the survey shown; choose another survey of this layout.</source>
        <translation>%1 就是目前顯示的勘查；請選擇此佈局的另一份勘查。</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1 does not exist.</source>
        <translation>%1 不存在。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Left out what does not match this layout&apos;s readers:
%1</source>
        <translation>已略過與此佈局讀取器不符的內容：
%1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Left out lines that are not whole rows:
%1</source>
        <translation>已略過不完整的列：
%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 holds no point measured by this layout&apos;s readers.</source>
        <translation>%1 沒有此佈局讀取器量測的點。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1: compared %2.</source>
        <translation>%1：已比較 %2。</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>No survey report was written: the survey has no points yet.</source>
        <translation>未寫出勘查報告：勘查尚無任何點。</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Survey report</source>
        <translation>勘查報告</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Surveyor:</source>
        <translation>勘查人員：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Customer:</source>
        <translation>客戶：</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Language:</source>
        <translation>語言：</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Write report…</source>
        <translation>寫出報告…</translation>
    </message>
    <message>
        <location line="+21"/>
        <source> (the surveyor and customer could not be remembered: %1 cannot be written)</source>
        <translation>（無法記住勘查人員與客戶：%1 無法寫入）</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>PDF document (*.pdf)</source>
        <translation>PDF 文件 (*.pdf)</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>(layout not saved)</source>
        <translation>（佈局未儲存）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>(not saved)</source>
        <translation>（未儲存）</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>The survey report was not written: %1</source>
        <translation>未寫出勘查報告：%1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Report written to %1%2</source>
        <translation>報告已寫入 %1%2</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Positioning error</source>
        <translation>定位誤差</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>No survey points yet.</source>
        <translation>尚無勘查點。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>positioning on this site: working it out…</source>
        <translation>此場域的定位：計算中…</translation>
    </message>
</context>
<context>
    <name>korvi::HealthControl</name>
    <message>
        <location filename="../src/health/healthcontrol.cpp" line="+35"/>
        <source>link lost</source>
        <translation>連線中斷</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>reader silent</source>
        <translation>讀取器無回報</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>reference tag down</source>
        <translation>參考標籤失效</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>reports below half</source>
        <translation>回報低於一半</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Watch site health</source>
        <translation>監看場域健康</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Site health…</source>
        <translation>場域健康…</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Reference tags…</source>
        <translation>參考標籤…</translation>
    </message>
    <message>
        <location line="+108"/>
        <location line="+112"/>
        <source>Site health</source>
        <translation>場域健康</translation>
    </message>
    <message>
        <location line="-103"/>
        <source>Reader</source>
        <translation>讀取器</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Alert</source>
        <translation>警示</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Severity</source>
        <translation>嚴重度</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Since</source>
        <translation>開始時間</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ended</source>
        <translation>結束時間</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Figures</source>
        <translation>數據</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Site health is not watched. Choose &quot;Watch site health&quot; on the map menu; it applies from the next Start.</source>
        <translation>未監看場域健康。請在地圖選單選擇「監看場域健康」；自下次 Start 起生效。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Learning what is normal: %1 of %2 hours so far. Until then only lost links and silent readers are raised.</source>
        <translation>正在學習正常狀態：目前 %1 / %2 小時。在此之前只會針對連線中斷與讀取器無回報發出警示。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Normal learnt over %1 hours of runs.</source>
        <translation>已由 %1 小時的執行學得正常狀態。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Baseline: %1</source>
        <translation>基準：%1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>critical</source>
        <translation>嚴重</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>open</source>
        <translation>未解除</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Reference tags</source>
        <translation>參考標籤</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Tags fixed in place near the readers, one per line (at most %1). A reader that hears one of them 6 units weaker than it normally does for 15 minutes raises an alert.</source>
        <translation>固定在讀取器附近的標籤，每行一個（最多 %1 個）。讀取器收到其中一個比平常弱 6 個單位達 15 分鐘時，即發出警示。</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>At most %1 reference tags; the first %1 are kept.</source>
        <translation>參考標籤最多 %1 個；保留前 %1 個。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The reference tags were not written: %1</source>
        <translation>未寫入參考標籤：%1</translation>
    </message>
</context>
<context>
    <name>korvi::HealthWatch</name>
    <message>
        <location filename="../src/health/healthwatch.cpp" line="+114"/>
        <source>Site health: cannot read the baseline %1 (%2). It is left as it is; this run learns afresh and keeps what it learns only until it ends.</source>
        <translation>場域健康：無法讀取基準 %1（%2）。保留原檔不動；此次執行重新學習，所學只保留到執行結束。</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Site health: %1 was changed by another window or program. It is not written over; the baseline of this run is kept only until it ends.</source>
        <translation>場域健康：%1 已被其他視窗或程式修改。不予覆寫；此次執行的基準只保留到執行結束。</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Site health: the baseline could not be written to %1 (%2). The run goes on; it is tried again every ten minutes.</source>
        <translation>場域健康：無法將基準寫入 %1（%2）。執行繼續；每十分鐘重試一次。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Site health: the baseline is written to %1 again.</source>
        <translation>場域健康：基準已再次寫入 %1。</translation>
    </message>
</context>
<context>
    <name>korvi::Language</name>
    <message>
        <location filename="../src/core/language.cpp" line="+145"/>
        <source>%1 cannot be written</source>
        <translation>%1 無法寫入</translation>
    </message>
</context>
<context>
    <name>korvi::LanguageMenu</name>
    <message>
        <location filename="../src/app/languagemenu.cpp" line="+19"/>
        <source>Language (from the next start)</source>
        <translation>語言（下次啟動生效）</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>As the system&apos;s locale (%1)</source>
        <translation>依系統語系（%1）</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>The language was not changed: %1</source>
        <translation>未變更語言：%1</translation>
    </message>
</context>
<context>
    <name>korvi::LocateControl</name>
    <message>
        <location filename="../src/survey/locatecontrol.cpp" line="+58"/>
        <source>Show tag positions</source>
        <translation>顯示標籤位置</translation>
    </message>
    <message numerus="yes">
        <location line="+84"/>
        <source>TAG %1: %2 m, %3 m (within %4 m), %n reader(s)</source>
        <translation>
            <numerusform>TAG %1：%2 m, %3 m（誤差 %4 m 內），%n 台讀取器</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+5"/>
        <source>TAG %1: %2, %3 (within %4 px), %n reader(s)</source>
        <translation>
            <numerusform>TAG %1：%2, %3（誤差 %4 px 內），%n 台讀取器</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>korvi::LocatingAccuracyLabel</name>
    <message>
        <location filename="../src/survey/locatingaccuracylabel.cpp" line="+16"/>
        <source>Each survey point left out with every point within 1 m, located from its own readings by the readers&apos; models fitted without them, and compared with where it was taken</source>
        <translation>每個勘查點連同 1 m 內的所有點一起排除，以不含它們擬合的讀取器模型由該點自己的讀值定位，再與取點位置比較</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>positioning on this site: working it out…</source>
        <translation>此場域的定位：計算中…</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>positioning on this site: no survey point was heard by any reader</source>
        <translation>此場域的定位：沒有任何勘查點被讀取器收到</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>positioning on this site: median %1 %4, p90 %2 %4, from %3 points</source>
        <translation>此場域的定位：中位數 %1 %4，p90 %2 %4，共 %3 點</translation>
    </message>
</context>
<context>
    <name>korvi::Locator</name>
    <message>
        <location filename="../src/survey/locator.cpp" line="+15"/>
        <source>not heard by any reader</source>
        <translation>沒有任何讀取器收到</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the readers that hear it are outside the plan</source>
        <translation>收到它的讀取器都在平面圖外</translation>
    </message>
    <message>
        <location filename="../src/survey/taglocating.cpp" line="+129"/>
        <source>no run</source>
        <translation>未在執行</translation>
    </message>
</context>
<context>
    <name>korvi::PlanScaleTool</name>
    <message>
        <location filename="../src/survey/planscaletool.cpp" line="+39"/>
        <source>Set plan scale…</source>
        <translation>設定平面圖比例尺…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Clear plan scale (%1 pixels per metre)</source>
        <translation>清除平面圖比例尺（每公尺 %1 像素）</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Clear plan scale</source>
        <translation>清除平面圖比例尺</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Save the layout first: the plan scale is kept in the layout file.</source>
        <translation>請先儲存佈局：平面圖比例尺存於佈局檔中。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Plan scale: click the first of two points a known distance apart. Esc cancels.</source>
        <translation>平面圖比例尺：點選已知距離兩點中的第一點。按 Esc 取消。</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Clear the plan scale of %1 (%2 pixels per metre)?</source>
        <translation>要清除 %1 的平面圖比例尺（每公尺 %2 像素）嗎？</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Keep</source>
        <translation>保留</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The plan scale was not cleared.

%1</source>
        <translation>未清除平面圖比例尺。

%1</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>Plan scale: now click the second point. Esc cancels.</source>
        <translation>平面圖比例尺：現在點選第二點。按 Esc 取消。</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Both clicks were at the same place. Choose &quot;Set plan scale…&quot; again and click two points some distance apart, e.g. the ends of a wall.</source>
        <translation>兩次點選在同一位置。請再選「設定平面圖比例尺…」，並點選相隔一段距離的兩點，例如一面牆的兩端。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Distance between the two points in metres (%1 pixels on the plan):</source>
        <translation>兩點間的距離，以公尺計（平面圖上 %1 像素）：</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 pixels for %2 m is no usable plan scale.</source>
        <translation>%2 m 對應 %1 像素不是可用的平面圖比例尺。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The plan scale was not set.

%1</source>
        <translation>未設定平面圖比例尺。

%1</translation>
    </message>
</context>
<context>
    <name>korvi::PredictedWindow</name>
    <message>
        <location filename="../src/survey/predictedwindow.cpp" line="+85"/>
        <source>Predicted coverage</source>
        <translation>預測涵蓋範圍</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Reader:</source>
        <translation>讀取器：</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Threshold:</source>
        <translation>門檻：</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Export…</source>
        <translation>匯出…</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Place proposed reader</source>
        <translation>放置擬設讀取器</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The next click on the map places a proposed reader there</source>
        <translation>在地圖上的下一次點選會在該處放置擬設讀取器</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>like:</source>
        <translation>比照：</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Remove proposed</source>
        <translation>移除擬設</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Reset</source>
        <translation>重設</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Readers back where they were measured, no proposed readers</source>
        <translation>讀取器回到量測時的位置，不含擬設讀取器</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Suggest readers…</source>
        <translation>建議讀取器…</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Add to layout</source>
        <translation>加入佈局</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Adds the chosen proposed reader to the layout in edit mode; Save writes it</source>
        <translation>在編輯模式中將所選的擬設讀取器加入佈局；Save 寫入</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Suggest readers</source>
        <translation>建議讀取器</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Covered at:</source>
        <translation>涵蓋等級：</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>over:</source>
        <translation>範圍：</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+271"/>
        <location line="+149"/>
        <source>the surveyed area</source>
        <translation>勘查範圍</translation>
    </message>
    <message>
        <location line="-419"/>
        <location line="+270"/>
        <location line="+148"/>
        <source>the whole plan</source>
        <translation>整張平面圖</translation>
    </message>
    <message>
        <location line="-412"/>
        <source>the fewest readers to cover</source>
        <translation>以最少讀取器涵蓋</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>this many readers:</source>
        <translation>讀取器數量：</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Suggest</source>
        <translation>建議</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Click on the map where the proposed reader should stand</source>
        <translation>在地圖上點選擬設讀取器要放的位置</translation>
    </message>
    <message>
        <location line="+67"/>
        <source>all readers (best)</source>
        <translation>所有讀取器（最佳）</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the median fitted reader</source>
        <translation>擬合讀取器的中位數</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Not fitted, too few points: %1</source>
        <translation>未擬合，點數太少：%1</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Held-out figures: working them out…</source>
        <translation>保留驗證數據：計算中…</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>the best reader</source>
        <translation>最佳讀取器</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>No survey points to fit a model from</source>
        <translation>沒有可擬合模型的勘查點</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Predicted for %1: %2 % of the plan at %3; shaded where the model is unsure</source>
        <translation>%1 的預測：平面圖的 %2 % 達 %3；模型不確定處以陰影表示</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Held-out figures: no point to hold out</source>
        <translation>保留驗證數據：沒有可保留的點</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Held out (each point left out with every point within 1 m): RMS %1, bias %2, in the measured band %3 %, on the measured side of the threshold %4 % (%5 readings)</source>
        <translation>保留驗證（每點連同 1 m 內所有點排除）：RMS %1，偏差 %2，落在實測等級 %3 %，與實測同在門檻一側 %4 %（%5 筆讀值）</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>%1 moved in the prediction only; the layout is unchanged</source>
        <translation>%1 只在預測中移動；佈局未變更</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>No suggestion: %1</source>
        <translation>沒有建議：%1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%1 of %2 is covered at %3 already: no reader to add</source>
        <translation>%2 的 %1 已達 %3：不需增設讀取器</translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Suggested %n reader(s) for %1 over %2: covered %3 % before, %4 % after</source>
        <translation>
            <numerusform>為 %1 在 %2 建議 %n 台讀取器：涵蓋由 %3 % 增為 %4 %</numerusform>
        </translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Added to the layout in edit mode: Save writes it, Cancel drops it</source>
        <translation>已在編輯模式中加入佈局：Save 寫入，Cancel 捨棄</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>predicted, best</source>
        <translation>預測，最佳</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>predicted: %1</source>
        <translation>預測：%1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>PNG picture (*.png);;PDF document (*.pdf)</source>
        <translation>PNG 圖片 (*.png);;PDF 文件 (*.pdf)</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The predicted map was not exported: %1</source>
        <translation>未匯出預測圖：%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Exported to %1</source>
        <translation>已匯出到 %1</translation>
    </message>
    <message>
        <location line="+66"/>
        <source>Model</source>
        <translation>型號</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>a distance law per reader with its own offset and slope, fitted to the survey (points where a reader heard nothing included), and the interpolated residuals; shaded where unsure</source>
        <translation>每台讀取器一條距離定律，有各自的偏移與斜率，依勘查擬合（含讀取器未收到的點），加上內插的殘差；不確定處以陰影表示</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Predicted covered</source>
        <translation>預測涵蓋</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 % of the plan at %2 with the readers of the layout</source>
        <translation>以佈局的讀取器，平面圖的 %1 % 達 %2</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+8"/>
        <source>Held out</source>
        <translation>保留驗證</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>each point left out with every point within 1 m: RMS %1, bias %2, %3 % in the measured band, %4 % on the measured side of the threshold (%5 readings)</source>
        <translation>每點連同 1 m 內所有點排除：RMS %1，偏差 %2，%3 % 落在實測等級，%4 % 與實測同在門檻一側（%5 筆讀值）</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>not worked out (open Predicted coverage… before the report)</source>
        <translation>未計算（請在製作報告前開啟「預測涵蓋範圍…」）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Suggested readers</source>
        <translation>建議的讀取器</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 for %2 over %3: covered %4 % before, %5 % after</source>
        <translation>%1，為 %2 在 %3：涵蓋由 %4 % 增為 %5 %</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Proposal</source>
        <translation>擬設</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Position (px)</source>
        <translation>位置（px）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Position (m)</source>
        <translation>位置（m）</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Covered after</source>
        <translation>之後涵蓋</translation>
    </message>
</context>
<context>
    <name>korvi::ReaderModel</name>
    <message>
        <location filename="../src/survey/readermodel.cpp" line="+149"/>
        <source>heard at %1 points, at least %2 needed</source>
        <translation>只在 %1 個點收到，至少需要 %2 個</translation>
    </message>
</context>
<context>
    <name>korvi::ReaderTableModel</name>
    <message>
        <location filename="../src/views/readertable.cpp" line="+170"/>
        <source>Slot</source>
        <translation>槽位</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Model</source>
        <translation>型號</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Link</source>
        <translation>連線</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Link state</source>
        <translation>連線狀態</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Reports</source>
        <translation>回報數</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Reports/s</source>
        <translation>回報/秒</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>last</source>
        <translation>最新</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>age (s)</source>
        <translation>經過（秒）</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>min</source>
        <translation>最小</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>median</source>
        <translation>中位數</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>max</source>
        <translation>最大</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>TAG %1 %2</source>
        <translation>TAG %1 %2</translation>
    </message>
</context>
<context>
    <name>korvi::ReaderTableWindow</name>
    <message>
        <location line="+28"/>
        <source>Reader table</source>
        <translation>讀取器表</translation>
    </message>
    <message>
        <location line="+22"/>
        <location line="+8"/>
        <source>Copy rows</source>
        <translation>複製列</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Copies the selected rows (all rows when none is selected) as tab-separated text for a spreadsheet</source>
        <translation>將選取的列（未選取時為全部）複製為以 Tab 分隔的文字，供試算表使用</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>No run yet: the table fills once Start is pressed.</source>
        <translation>尚未執行：按下 Start 後表格即會填入。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Live · run started %1 · %2 devices</source>
        <translation>即時 · 執行開始於 %1 · %2 台裝置</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Run of %1 to %2 · %3 devices</source>
        <translation>%1 至 %2 的執行 · %3 台裝置</translation>
    </message>
</context>
<context>
    <name>korvi::RecordingControl</name>
    <message>
        <location filename="../src/record/recordingcontrol.cpp" line="-148"/>
        <source>Record runs…</source>
        <translation>記錄執行…</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Recording stays off: %1 is not a folder this program can write into.</source>
        <translation>記錄保持關閉：%1 不是本程式能寫入的資料夾。</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>● Recording to %1</source>
        <translation>● 記錄到 %1</translation>
    </message>
</context>
<context>
    <name>korvi::ReplayTimeline</name>
    <message>
        <location filename="../src/record/replaytimeline.cpp" line="+93"/>
        <source>Replay of %1</source>
        <translation>重播 %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+230"/>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <location line="-219"/>
        <source>×%1</source>
        <translation>×%1</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Reading the recording…</source>
        <translation>讀取記錄中…</translation>
    </message>
    <message>
        <location line="+144"/>
        <source>This recording can only be played from its start: %1</source>
        <translation>此記錄只能從頭播放：%1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The recording is whole up to %1: %2</source>
        <translation>記錄在 %1 之前完整：%2</translation>
    </message>
    <message>
        <location line="+56"/>
        <source>Pause</source>
        <translation>暫停</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Space plays or pauses</source>
        <translation>空白鍵播放或暫停</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start plays from the slider&apos;s place</source>
        <translation>Start 從滑桿的位置播放</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 (index not ready)</source>
        <translation>%1（索引尚未就緒）</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1   %2 / %3</source>
        <translation>%1   %2 / %3</translation>
    </message>
</context>
<context>
    <name>korvi::ReportPages</name>
    <message>
        <location filename="../src/survey/reportpages.h" line="+301"/>
        <source>Page %1</source>
        <translation>第 %1 頁</translation>
    </message>
</context>
<context>
    <name>korvi::RunTrace</name>
    <message>
        <location filename="../src/session/runtrace.cpp" line="+191"/>
        <source>connecting</source>
        <translation>連線中</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>connected</source>
        <translation>已連線</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>refused</source>
        <translation>被拒絕</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>closed by the reader</source>
        <translation>被讀取器關閉</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>port missing</source>
        <translation>連接埠不存在</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>port busy</source>
        <translation>連接埠忙碌</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>port error</source>
        <translation>連接埠錯誤</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>korvi::RunViews</name>
    <message>
        <location filename="../src/views/runviews.cpp" line="+87"/>
        <source>Reader table</source>
        <translation>讀取器表</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Signal history of %1</source>
        <translation>%1 的訊號歷程</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Save map picture…</source>
        <translation>儲存地圖圖片…</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>PNG picture (*.png);;PDF document (*.pdf)</source>
        <translation>PNG 圖片 (*.png);;PDF 文件 (*.pdf)</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>The map picture could not be saved to %1: %2</source>
        <translation>無法將地圖圖片儲存到 %1：%2</translation>
    </message>
</context>
<context>
    <name>korvi::SerialLinkNotices</name>
    <message>
        <location filename="../src/serial/seriallinknotices.cpp" line="+31"/>
        <source>slot %1</source>
        <translation>槽位 %1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>port missing</source>
        <translation>連接埠不存在</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>port busy</source>
        <translation>連接埠忙碌</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>not permitted</source>
        <translation>沒有權限</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>port error</source>
        <translation>連接埠錯誤</translation>
    </message>
</context>
<context>
    <name>korvi::SerialPortsControl</name>
    <message>
        <location filename="../src/serial/serialportswindow.cpp" line="-15"/>
        <source>Serial port %1</source>
        <translation>序列埠 %1</translation>
    </message>
</context>
<context>
    <name>korvi::SerialPortsWindow</name>
    <message>
        <location line="-199"/>
        <source>Serial ports</source>
        <translation>序列埠</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Serial ports present now:</source>
        <translation>目前存在的序列埠：</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>System path</source>
        <translation>系統路徑</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Stable path</source>
        <translation>固定路徑</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Description</source>
        <translation>說明</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Maker</source>
        <translation>製造商</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Serial number</source>
        <translation>序號</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>USB id</source>
        <translation>USB ID</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>COM numbers of the layouts:</source>
        <translation>佈局的 COM 編號：</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Mapped to</source>
        <translation>對應到</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Opens now</source>
        <translation>目前開啟</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+124"/>
        <source>Assign port to COM</source>
        <translation>將連接埠指定給 COM</translation>
    </message>
    <message>
        <location line="-122"/>
        <source>Remove from map</source>
        <translation>從對照表移除</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <location line="+90"/>
        <source>missing</source>
        <translation>不存在</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>, missing</source>
        <translation>，不存在</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Assign port to COM%1</source>
        <translation>將連接埠指定給 COM%1</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>COM%1 is now %2</source>
        <translation>COM%1 現在是 %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source> (%1 now)</source>
        <translation>（目前為 %1）</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>; COM%1 no longer is</source>
        <translation>；COM%1 已不再是</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>COM%1 is no longer in the map.</source>
        <translation>COM%1 已不在對照表中。</translation>
    </message>
</context>
<context>
    <name>korvi::ShareControl</name>
    <message>
        <location filename="../src/web/sharewindow.cpp" line="+139"/>
        <source>Share on the network…</source>
        <translation>在網路上分享…</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>&quot;%1&quot; is not an address of this machine</source>
        <translation>「%1」不是本機的位址</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Share on the network</source>
        <translation>在網路上分享</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Every network of this computer</source>
        <translation>這台電腦的所有網路</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Off: this computer only (for a browser on it)</source>
        <translation>關閉：僅限這台電腦（供本機瀏覽器使用）</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>A phone on the same network opens a link or scans its code. Anyone who gets a link can watch the run while the share lasts; the survey link can also take and undo survey points. Stop sharing ends every connection; a new share makes new links.</source>
        <translation>同一網路上的手機開啟連結或掃描其條碼即可。分享期間，任何取得連結的人都能觀看執行；勘查連結還能取點與復原勘查點。停止分享會結束所有連線；重新分享會產生新的連結。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Port:</source>
        <translation>連接埠：</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>View (map, readers):</source>
        <translation>檢視（地圖、讀取器）：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Survey (also takes points):</source>
        <translation>勘查（也可取點）：</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Not shared: %1</source>
        <translation>未分享：%1</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Stop sharing</source>
        <translation>停止分享</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start sharing</source>
        <translation>開始分享</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Not shared. Start sharing listens on %1.</source>
        <translation>未分享。開始分享後會在 %1 上接聽。</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Shared on %1, port %2; %3 page(s) open.</source>
        <translation>已在 %1 的連接埠 %2 分享；已開啟 %3 個頁面。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Connections are being refused: too many are open without a request, or too many pages (%1 refused so far). A phone may have to try again.</source>
        <translation>正在拒絕連線：沒有送出請求的連線太多，或頁面太多（目前已拒絕 %1 次）。手機可能需要重試。</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>every network of this computer</source>
        <translation>這台電腦的所有網路</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 (this computer only)</source>
        <translation>%1（僅限這台電腦）</translation>
    </message>
</context>
<context>
    <name>korvi::SignalHistoryWindow</name>
    <message>
        <location filename="../src/views/historywindow.cpp" line="+46"/>
        <source>Time</source>
        <translation>時間</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Signal</source>
        <translation>訊號</translation>
    </message>
    <message>
        <location line="+100"/>
        <source>Signal history of %1</source>
        <translation>%1 的訊號歷程</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>slot %1</source>
        <translation>槽位 %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>TAG %1</source>
        <translation>TAG %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>TAG %1 (%2)</source>
        <translation>TAG %1（%2）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>This device was not part of the last run.</source>
        <translation>此裝置不在上次執行中。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No run yet: the chart fills once Start is pressed.</source>
        <translation>尚未執行：按下 Start 後圖表即會填入。</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Live</source>
        <translation>即時</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Run ended %1</source>
        <translation>執行結束於 %1</translation>
    </message>
</context>
<context>
    <name>korvi::SiteHearing</name>
    <message>
        <location filename="../src/mqtt/sitewatch.cpp" line="-241"/>
        <source>not heard for %1 s</source>
        <translation>已 %1 秒沒有訊息</translation>
    </message>
</context>
<context>
    <name>korvi::SiteWatch</name>
    <message>
        <location line="+84"/>
        <source>MQTT: cannot watch %1: %2; retrying</source>
        <translation>MQTT：無法監看 %1：%2；重試中</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>MQTT: lost the broker %1 (%2); reconnecting</source>
        <translation>MQTT：與 broker %1 斷線（%2）；重新連線中</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>MQTT: watching %1 again</source>
        <translation>MQTT：已恢復監看 %1</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>MQTT: ignored a message on %1: %2%3</source>
        <translation>MQTT：已忽略 %1 上的一則訊息：%2%3</translation>
    </message>
    <message>
        <location line="+2"/>
        <source> (further ones are only counted)</source>
        <translation>（之後的只計數）</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>not a topic of the site</source>
        <translation>不是此場域的主題</translation>
    </message>
    <message>
        <location line="+176"/>
        <source>a %1 that cannot be decoded (%2)</source>
        <translation>無法解碼的 %1（%2）</translation>
    </message>
</context>
<context>
    <name>korvi::SuggestReaders</name>
    <message>
        <location filename="../src/survey/suggestreaders.cpp" line="+86"/>
        <source>there is no area to cover</source>
        <translation>沒有需要涵蓋的範圍</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>no reader could be fitted</source>
        <translation>沒有可擬合的讀取器</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>the median reader does not reach the threshold even beside it</source>
        <translation>中位數讀取器即使在旁邊也達不到門檻</translation>
    </message>
</context>
<context>
    <name>korvi::SurveyController</name>
    <message>
        <location filename="../src/survey/surveycontroller.cpp" line="+8"/>
        <source>no floor plan</source>
        <translation>沒有平面圖</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>no free name beside it</source>
        <translation>旁邊沒有可用的名稱</translation>
    </message>
    <message>
        <location line="+132"/>
        <source>The layout&apos;s floor plan changed, so the survey of the old plan is set aside.</source>
        <translation>佈局的平面圖已變更，因此舊平面圖的勘查已另存。</translation>
    </message>
    <message>
        <location line="-20"/>
        <location line="+21"/>
        <source>Discard them</source>
        <translation>捨棄</translation>
    </message>
    <message>
        <location line="-79"/>
        <source>Stop survey</source>
        <translation>停止勘查</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>End route</source>
        <translation>結束路線</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Walk route</source>
        <translation>行走路線</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Undo last stretch</source>
        <translation>復原上一段</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Undo last point</source>
        <translation>復原上一點</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Start survey</source>
        <translation>開始勘查</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+489"/>
        <source>Save survey as…</source>
        <translation>勘查另存新檔…</translation>
    </message>
    <message>
        <location line="-486"/>
        <source>Coverage map</source>
        <translation>涵蓋範圍圖</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Another layout was loaded.</source>
        <translation>已載入另一個佈局。</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>The floor plan of %1 changed from %2 to %3.</source>
        <translation>%1 的平面圖已由 %2 變更為 %3。</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>another window is surveying this layout (%1)</source>
        <translation>另一個視窗正在勘查此佈局（%1）</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>%1

Its survey %2 was taken on the old plan and could not be set aside: %3. It is left as it is and not shown on the new plan; it is set aside when this layout is loaded again or a survey is started here.</source>
        <translation>%1

它的勘查 %2 是在舊平面圖上做的，且無法另存：%3。保留原檔不動，也不顯示在新平面圖上；再次載入此佈局或在此開始勘查時會另存。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1

Its survey was taken on the old plan: it is kept as %2, and the survey of this layout starts anew in %3.</source>
        <translation>%1

它的勘查是在舊平面圖上做的：已保留為 %2，此佈局的勘查在 %3 重新開始。</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Not loaded, and left as it is:
%1</source>
        <translation>未載入，保留原狀：
%1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>No survey file beside the layout can take new points.</source>
        <translation>佈局旁沒有可加入新點的勘查檔。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The points of this survey go into %1.</source>
        <translation>此勘查的點會寫入 %1。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1: loaded %2 points; left out what does not match the layout:
%3</source>
        <translation>%1：已載入 %2 個點；已略過與佈局不符的內容：
%3</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1: left out lines that are not whole rows:
%2</source>
        <translation>%1：已略過不完整的列：
%2</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Save the layout first: the survey is kept beside the layout file.</source>
        <translation>請先儲存佈局：勘查存於佈局檔旁。</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Another window is surveying this layout (%1). Stop the survey there first: two surveys in one file would mix up their points.</source>
        <translation>另一個視窗正在勘查此佈局（%1）。請先在該處停止勘查：兩份勘查寫在同一個檔案會混雜彼此的點。</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>Close and lose them</source>
        <translation>關閉並捨棄</translation>
    </message>
    <message>
        <location line="+55"/>
        <source>%1 was written by an earlier version of this program and has no column for routes. Choose &quot;Save survey as…&quot; on the map menu to go on in a file with every column, then walk the route.</source>
        <translation>%1 由本程式的較早版本寫出，沒有路線欄位。請在地圖選單選擇「勘查另存新檔…」，改用含所有欄位的檔案，再行走路線。</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>Route %1: click at each turn as you reach it (twice: standing). Ctrl+Z: back one stretch.</source>
        <translation>路線 %1：走到每個轉角時點選一下（點兩下：停留）。Ctrl+Z：退回一段。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Route %1: click where you start.</source>
        <translation>路線 %1：點選起點。</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The survey could not be written (%1).

Its points are kept in this window and written as soon as the file takes them again. To keep them in another folder now, right-click the map and choose &quot;Save survey as…&quot;.</source>
        <translation>無法寫入勘查（%1）。

勘查點保留在此視窗中，檔案一恢復可寫就會寫入。若要現在存到其他資料夾，請在地圖上按右鍵並選擇「勘查另存新檔…」。</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>Point %1 was not removed: %2</source>
        <translation>未移除第 %1 點：%2</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Survey files (*.csv)</source>
        <translation>勘查檔 (*.csv)</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+20"/>
        <source>The survey was not saved: %1</source>
        <translation>未儲存勘查：%1</translation>
    </message>
    <message>
        <location line="-8"/>
        <source>%1 exists. Replace it with the %2 points of this survey?</source>
        <translation>%1 已存在。要以此勘查的 %2 個點取代它嗎？</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Replace</source>
        <translation>取代</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>%1%2 survey point(s) are not on disk: %3 could not be written. Save them in another file?</source>
        <translation>%1%2 個勘查點不在磁碟上：%3 無法寫入。要存到其他檔案嗎？</translation>
    </message>
</context>
<context>
    <name>korvi::SurveyFile</name>
    <message>
        <location filename="../src/survey/surveyfile.cpp" line="+81"/>
        <source>not a survey file: the first line is not &quot;%1&quot;</source>
        <translation>不是勘查檔：第一行不是「%1」</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>line %1: cut short (the last write did not finish)</source>
        <translation>第 %1 行：不完整（上次寫入未完成）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>line %1: %2 fields instead of %3</source>
        <translation>第 %1 行：有 %2 個欄位，應為 %3 個</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+8"/>
        <location line="+2"/>
        <source>line %1: not a valid row</source>
        <translation>第 %1 行：不是有效的資料列</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>cannot write %1: %2</source>
        <translation>無法寫入 %1：%2</translation>
    </message>
    <message>
        <location line="+92"/>
        <source>%1 is %2; nothing was written to it</source>
        <translation>%1 %2；未寫入任何資料</translation>
    </message>
    <message>
        <location line="+40"/>
        <location line="+34"/>
        <location line="+30"/>
        <location line="+141"/>
        <location line="+7"/>
        <source>cannot read %1: %2</source>
        <translation>無法讀取 %1：%2</translation>
    </message>
    <message>
        <location line="-203"/>
        <source>%1 is %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <location line="+49"/>
        <location line="+12"/>
        <source>%1 changed while the point was taken out; nothing was removed</source>
        <translation>移除該點時 %1 被其他程式變更；未移除任何資料</translation>
    </message>
    <message>
        <location line="+81"/>
        <source>line %1: point %2 stands elsewhere or on another route in an earlier row</source>
        <translation>第 %1 行：點 %2 在前面的列中位於別處或屬於另一條路線</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>line %1: point %2 has reader %3 twice</source>
        <translation>第 %1 行：點 %2 的讀取器 %3 重複出現</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>slot %1 is empty in the layout</source>
        <translation>佈局中槽位 %1 是空的</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>slot %1 holds &quot;%2&quot; now</source>
        <translation>槽位 %1 現在是「%2」</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 row(s) of reader &quot;%2&quot;: %3</source>
        <translation>讀取器「%2」的 %1 列：%3</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 point(s) with no reader of the layout left out</source>
        <translation>已略過 %1 個沒有本佈局讀取器資料的點</translation>
    </message>
    <message>
        <location line="+56"/>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>%1, process %2 on %3</source>
        <translation>%1，%3 上的程序 %2</translation>
    </message>
</context>
<context>
    <name>korvi::TimelineSlider</name>
    <message>
        <location filename="../src/record/replaytimeline.cpp" line="-295"/>
        <source>Marks: blue a link change, grey a box gone stale, red a gap in the recording</source>
        <translation>標記：藍色為連線變化，灰色為狀態框過期，紅色為記錄中的缺口</translation>
    </message>
</context>
<context>
    <name>korvi::UnattendedRun</name>
    <message>
        <location filename="../src/record/unattendedrun.cpp" line="+105"/>
        <location line="+89"/>
        <source>korvi-signal-test: %1
</source>
        <translation>korvi-signal-test：%1
</translation>
    </message>
    <message>
        <location line="-84"/>
        <source>cannot read the layout %1: %2</source>
        <translation>無法讀取佈局 %1：%2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the layout %1 has no readers</source>
        <translation>佈局 %1 沒有讀取器</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>--tag1 is empty</source>
        <translation>--tag1 是空的</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>no TAG 1: the layout %1 has no TAG 1 list; give one with --tag1 ID</source>
        <translation>沒有 TAG 1：佈局 %1 沒有 TAG 1 清單；請以 --tag1 ID 指定</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>cannot create the recording %1: %2</source>
        <translation>無法建立記錄 %1：%2</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>korvi-signal-test: the run could not start
</source>
        <translation>korvi-signal-test：無法開始執行
</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>korvi-signal-test: %1 running, %2 of %3 readers reporting in the last 10 s, %4 readings</source>
        <translation>korvi-signal-test：%1 執行中，最近 10 秒 %3 台讀取器中 %2 台有回報，共 %4 筆讀值</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Run of %1 from %2, TAG 1 %3, TAG 2 %4
</source>
        <translation>%1 的執行，開始於 %2，TAG 1 %3，TAG 2 %4
</translation>
    </message>
</context>
<context>
    <name>korvi::ZoneTool</name>
    <message>
        <location filename="../src/survey/zonetool.cpp" line="+133"/>
        <source>Zones…</source>
        <translation>區域…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Hand-over certificate…</source>
        <translation>交付證書…</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Some zones of %1 cannot be read and are left as they are in the file:

%2</source>
        <translation>%1 的部分區域無法讀取，保留檔案中的原狀：

%2</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The zones were not written.

%1</source>
        <translation>未寫入區域。

%1</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Save the layout first: zones are kept in the layout file.</source>
        <translation>請先儲存佈局：區域存於佈局檔中。</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Zones</source>
        <translation>區域</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Name:</source>
        <translation>名稱：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Own requirement (else the default)</source>
        <translation>自訂要求（否則用預設）</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Band at least (1–8):</source>
        <translation>等級至少（1–8）：</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Share of the area:</source>
        <translation>面積比例：</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Readers at that band:</source>
        <translation>達該等級的讀取器：</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>none</source>
        <translation>無</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Positioning p90 at most:</source>
        <translation>定位 p90 至多：</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Draw zone</source>
        <translation>繪製區域</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Apply</source>
        <translation>套用</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Move</source>
        <translation>移動</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+110"/>
        <source>Delete</source>
        <translation>刪除</translation>
    </message>
    <message>
        <location line="-86"/>
        <source>Default requirement: %1</source>
        <translation>預設要求：%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 — default requirement</source>
        <translation>%1 — 預設要求</translation>
    </message>
    <message>
        <location line="+63"/>
        <source>Zone: click its corners on the plan, then the first corner again (or Enter). Esc cancels.</source>
        <translation>區域：在平面圖上點選各角，最後再點第一個角（或按 Enter）。按 Esc 取消。</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Move zone &quot;%1&quot;: click a point of it, then where that point goes. Esc cancels.</source>
        <translation>移動區域「%1」：點選區域中的一點，再點選該點要移到的位置。按 Esc 取消。</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Delete the zone &quot;%1&quot;?</source>
        <translation>要刪除區域「%1」嗎？</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Keep</source>
        <translation>保留</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Zone: a zone needs at least three corners; click more. Esc cancels.</source>
        <translation>區域：區域至少需要三個角；請再點選。按 Esc 取消。</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Zone %1</source>
        <translation>區域 %1</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Zone: %1 corners; click the next, or the first again (or Enter) to close it. Esc cancels.</source>
        <translation>區域：已有 %1 個角；點選下一個角，或再點第一個角（或按 Enter）以封閉。按 Esc 取消。</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Move zone: now click where that point goes. Esc cancels.</source>
        <translation>移動區域：現在點選該點要移到的位置。按 Esc 取消。</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Save the layout first: the certificate is made from the layout file and its survey.</source>
        <translation>請先儲存佈局：證書依佈局檔及其勘查製作。</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Hand-over certificate</source>
        <translation>交付證書</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Surveyor:</source>
        <translation>勘查人員：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Customer:</source>
        <translation>客戶：</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Language:</source>
        <translation>語言：</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Write certificate…</source>
        <translation>寫出證書…</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>No hand-over certificate can be made:

%1</source>
        <translation>無法製作交付證書：

%1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>PDF document (*.pdf)</source>
        <translation>PDF 文件 (*.pdf)</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1
already exists.

Replace it with the certificate?</source>
        <translation>%1
已存在。

要以證書取代它嗎？</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Replace</source>
        <translation>取代</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Don&apos;t replace</source>
        <translation>不要取代</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>The hand-over certificate was not written: %1</source>
        <translation>未寫出交付證書：%1</translation>
    </message>
</context>
<context>
    <name>korvi::Zones</name>
    <message>
        <location filename="../src/survey/zones.cpp" line="+100"/>
        <source>band %1 (%2) or better, %3 % of the area</source>
        <translation>等級 %1（%2）以上，佔面積 %3 %</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>, %1 readers</source>
        <translation>，%1 台讀取器</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>, positioning p90 ≤ %1 m</source>
        <translation>，定位 p90 ≤ %1 m</translation>
    </message>
    <message>
        <location line="+213"/>
        <source>A layout holds at most %1 zones.</source>
        <translation>一個佈局最多只能有 %1 個區域。</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../src/app/main.cpp" line="+149"/>
        <source>--web: &quot;%1&quot; is not an address</source>
        <translation>--web：「%1」不是位址</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>locating tags from the readers&apos; places (no survey)</source>
        <translation>依讀取器位置定位標籤（沒有勘查）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>locating tags with the survey&apos;s %1 points</source>
        <translation>以勘查的 %1 個點定位標籤</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1 m, %2 m (within %3 m)</source>
        <translation>%1 m, %2 m（誤差 %3 m 內）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1, %2 px (within %3 px)</source>
        <translation>%1, %2 px（誤差 %3 px 內）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>tag %1: %2</source>
        <translation>標籤 %1：%2</translation>
    </message>
    <message>
        <location line="+105"/>
        <source>The demo cannot start: %1</source>
        <translation>展示無法啟動：%1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Demo: ten simulated readers are running. Press Start in the window to watch their signals;
the reader &quot;Garage&quot; is switched off and stays white. Close the window to end the demo.
Working copy: %1
</source>
        <translation>展示：十台模擬讀取器正在執行。在視窗中按 Start 即可觀看它們的訊號；
讀取器「Garage」已關閉，保持白色。關閉視窗即結束展示。
工作副本：%1
</translation>
    </message>
</context>
</TS>
