<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ProgramHelp</name>
    <message>
        <source>Usage: tessarine [--help | --version]
Gathers a marketplace&apos;s flash-sale offers into one table, in a desktop window.
tessarine-collect runs the same collection from scripts.

  --help     show this help and exit
  --version  show the version and exit

Exit status:
 0  if the window was closed, or another window of the same user was brought forward,
 1  if another window of the same user holds the shopper&apos;s list but does not answer,
 2  if there is no display.

The keys and menus are described in tessarine(1).
</source>
        <translation>用法：tessarine [--help | --version]
在桌面窗口中把市场的秒杀商品收集到一张表格里。
tessarine-collect 在脚本中进行同样的收集。

  --help     显示此帮助并退出
  --version  显示版本信息并退出

退出状态：
 0  窗口已关闭，或已把同一用户的另一个窗口调到前面；
 1  同一用户的另一个窗口占着购物清单却没有响应；
 2  没有显示器。

按键和菜单见 tessarine(1)。
</translation>
    </message>
</context>
</TS>
