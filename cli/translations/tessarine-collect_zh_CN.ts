<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CollectText</name>
    <message>
        <source>cannot write standard output: %1</source>
        <translation>无法写入标准输出：%1</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>%1 pages read, %2 offers found, %3 elapsed</source>
        <translation>已读取 %1 个页面，找到 %2 件商品，用时 %3</translation>
    </message>
    <message>
        <source>gave up: the run took longer than %1 seconds (--timeout)</source>
        <translation>已放弃：运行超过 %1 秒（--timeout）</translation>
    </message>
    <message>
        <source>too many offers: only the first %1 were collected</source>
        <translation>秒杀商品太多，本次只收集了前 %1 条。</translation>
    </message>
    <message>
        <source>cannot read the flash-sale index page %1: %2</source>
        <translation>无法读取秒杀首页 %1：%2</translation>
    </message>
    <message>
        <source>cannot read any of the feeds that the index page names, such as %1: %2</source>
        <translation>秒杀首页列出的商品源一个也无法读取，例如 %1：%2</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.
</source>
        <translation>请尝试执行“%1 --help”来获取更多信息。
</translation>
    </message>
    <message>
        <source>invalid value &apos;%1&apos; for --%2 (one of: %3)</source>
        <translation>--%2 的值“%1”无效（可选：%3）</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>多余的参数“%1”</translation>
    </message>
    <message>
        <source>--source and --price cannot be used together</source>
        <translation>--source 和 --price 不能同时使用</translation>
    </message>
    <message>
        <source>the output file name is empty</source>
        <translation>输出文件名为空</translation>
    </message>
    <message>
        <source>invalid value &apos;%1&apos; for --timeout (a whole number of seconds, 1 or more)</source>
        <translation>--timeout 的值“%1”无效（应为不小于 1 的整数秒数）</translation>
    </message>
    <message>
        <source>tessarine-collect (Tessarine) %1
Copyright (C) 2014 Velmo.
License GPLv3+: GNU GPL version 3 or later &lt;https://gnu.org/licenses/gpl.html&gt;.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</source>
        <translation>tessarine-collect (Tessarine) %1
版权所有 (C) 2014 Velmo。
许可证 GPLv3+：GNU GPL 第 3 版或更新版本 &lt;https://gnu.org/licenses/gpl.html&gt;。
本软件是自由软件：您可以自由修改和重新发布它。
在法律允许的范围内没有任何担保。
</translation>
    </message>
    <message>
        <source>the server answered with error %1</source>
        <translation>服务器返回错误 %1</translation>
    </message>
    <message>
        <source>invalid address</source>
        <translation>地址无效</translation>
    </message>
    <message>
        <source>server not found</source>
        <translation>找不到服务器</translation>
    </message>
    <message>
        <source>connection refused</source>
        <translation>连接被拒绝</translation>
    </message>
    <message>
        <source>cannot connect to the server</source>
        <translation>无法连接服务器</translation>
    </message>
    <message>
        <source>secure connection failed</source>
        <translation>安全连接失败</translation>
    </message>
    <message>
        <source>connection timed out</source>
        <translation>连接超时</translation>
    </message>
    <message>
        <source>transfer interrupted</source>
        <translation>传输中断</translation>
    </message>
    <message>
        <source>invalid redirect</source>
        <translation>页面跳转无效</translation>
    </message>
    <message>
        <source>network error</source>
        <translation>网络错误</translation>
    </message>
    <message>
        <source>disk full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>disk quota exceeded</source>
        <translation>超出磁盘配额</translation>
    </message>
    <message>
        <source>not writable</source>
        <translation>不可写入</translation>
    </message>
    <message>
        <source>too many levels of symbolic links</source>
        <translation>链接层数太多</translation>
    </message>
    <message>
        <source>device not available</source>
        <translation>设备不可用</translation>
    </message>
    <message>
        <source>the reader has gone</source>
        <translation>读取的一方已关闭</translation>
    </message>
    <message>
        <source>file too large</source>
        <translation>文件超过允许的大小</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>没有权限</translation>
    </message>
    <message>
        <source>read-only file system</source>
        <translation>磁盘只读</translation>
    </message>
    <message>
        <source>no such folder</source>
        <translation>文件夹不存在</translation>
    </message>
    <message>
        <source>is a folder</source>
        <translation>这是一个文件夹</translation>
    </message>
    <message>
        <source>file in use</source>
        <translation>文件正被使用</translation>
    </message>
    <message>
        <source>file name too long</source>
        <translation>文件名太长</translation>
    </message>
    <message>
        <source>input/output error</source>
        <translation>磁盘读写错误</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>the descriptor is not open</source>
        <translation>描述符没有打开</translation>
    </message>
    <message>
        <source>%1 is another user&apos;s link in a shared folder and is not followed</source>
        <translation>%1 是其他用户在公共文件夹中建立的链接，不会跟随</translation>
    </message>
    <message>
        <source>no free name beside it</source>
        <translation>旁边已有太多同名文件</translation>
    </message>
    <message>
        <source>system error %1</source>
        <translation>系统错误 %1</translation>
    </message>
    <message>
        <source>cannot read the shopper&apos;s list %1: %2</source>
        <translation>无法读取购物清单 %1：%2</translation>
    </message>
    <message>
        <source>Usage: tessarine-collect [--index URL] [--source 淘宝网|天猫|聚划算|淘金币 | --price 1元秒杀|非1元秒杀] [--format txt|html|csv|json] [--encoding gbk|utf-8] [-o FILE] [--timeout SECONDS] [--quiet] [--chosen]
</source>
        <translation>用法：tessarine-collect [--index URL] [--source 淘宝网|天猫|聚划算|淘金币 | --price 1元秒杀|非1元秒杀] [--format txt|html|csv|json] [--encoding gbk|utf-8] [-o FILE] [--timeout SECONDS] [--quiet] [--chosen]
</translation>
    </message>
    <message>
        <source>Collect the marketplace&apos;s current flash-sale (秒杀) offers, as 刷新 does in Tessarine&apos;s
window, and write them as one table.

      --index=URL      read the flash-sale index page at URL
                         (default: %1)
      --source=NAME    keep the offers from NAME only: 淘宝网, 天猫, 聚划算 or 淘金币
      --price=KIND     keep the offers of KIND only: 1元秒杀 or 非1元秒杀
                         (without --source and --price every offer is kept)
      --format=FORMAT  txt (the default), html or csv, as the window exports them;
                         json: JSON Lines in UTF-8, one object per offer
      --encoding=ENC   write the table&apos;s text in ENC, gbk or utf-8; without it,
                         standard output gets txt in the locale&apos;s encoding, as a
                         terminal gets every format, and -o FILE, like html, csv
                         and json on a pipe, the format&apos;s own bytes: GBK for txt
                         and html, UTF-8 for csv and json
  -o, --output=FILE    write FILE, replacing it only once it is complete;
                         without this option, or with -o -, write to standard output
      --timeout=SECONDS
                       give up when the whole run takes longer than SECONDS:
                         nothing is written, and the exit status is 5
  -q, --quiet          show no progress on standard error
      --chosen         keep only the offers chosen with 提醒我 or 关注补货 in the
                         window (the list in $XDG_DATA_HOME/tessarine/list.json,
                         only read)
      --help           display this help and exit
      --version        output version information and exit

On a terminal, the pages read, the offers found and the time taken are shown on
standard error while the collection runs, and control characters in the text are
shown as ^[ or \u009b, so that a name cannot drive the terminal.

The window&apos;s text export byte for byte, on standard output or in a file:
  tessarine-collect --encoding gbk &gt; offers.txt

Option values name a choice in any case of its letters (--format JSON), and
numbers are plain digits (--timeout 600).

Exit status:
 0  if the table was written,
 2  if the command line is wrong,
 3  if the index page, or every feed it names, could not be read,
 4  if the table could not be written,
 5  if the run took longer than --timeout allows,
 6  if --chosen was given and the shopper&apos;s list could not be read.
</source>
        <translation>从市场读取当前的秒杀商品，如同 Tessarine 窗口中的 刷新，并写成一张表格。

      --index=URL      读取位于 URL 的秒杀首页
                         （默认：%1）
      --source=NAME    只保留来源为 NAME 的商品：淘宝网、天猫、聚划算或淘金币
      --price=KIND     只保留 KIND 类的商品：1元秒杀或非1元秒杀
                         （不给 --source 和 --price 时保留全部商品）
      --format=FORMAT  txt（默认）、html 或 csv，与窗口的导出相同；
                         json：UTF-8 的 JSON Lines，每件商品一个对象
      --encoding=ENC   以 ENC（gbk 或 utf-8）写出表格的文字；不给此选项时，
                         标准输出上的 txt 用区域设置的编码，终端上的各种格式也是；
                         -o FILE，以及管道上的 html、csv 和 json，得到格式自身的
                         字节：txt 和 html 为 GBK，csv 和 json 为 UTF-8
  -o, --output=FILE    写入 FILE，新表格完整写好后才替换它；
                         不给此选项或给 -o - 时，写到标准输出
      --timeout=SECONDS
                       整个运行超过 SECONDS 秒时放弃：
                         什么也不写，退出状态为 5
  -q, --quiet          不在标准错误上显示进度
      --chosen         只保留在窗口中用 提醒我 或 关注补货 选中的商品
                         （清单在 $XDG_DATA_HOME/tessarine/list.json，只读取）
      --help           显示此帮助并退出
      --version        显示版本信息并退出

在终端上，收集进行时标准错误上显示已读取的页面、找到的商品和所用时间；
文字中的控制字符显示为 ^[ 或 \u009b，商品名称无法操纵终端。

与窗口导出的文本文件逐字节相同，写到标准输出或文件：
  tessarine-collect --encoding gbk &gt; offers.txt

选项的值若是名称，不区分字母大小写（--format JSON）；数字只能是
普通的十进制数字（--timeout 600）。

退出状态：
 0  表格已写出；
 2  命令行有误；
 3  无法读取秒杀首页，或它列出的商品源一个也无法读取；
 4  无法写出表格；
 5  运行时间超过 --timeout 所允许的；
 6  给了 --chosen 而无法读取购物清单。
</translation>
    </message>
    <message>
        <source>file too large (over %1 MB)</source>
        <translation>文件太大（超过 %1 MB）</translation>
    </message>
    <message>
        <source>no list of offers, or more than %1 entries</source>
        <translation>没有商品列表，或多于 %1 条</translation>
    </message>
    <message>
        <source>not valid JSON (at byte %1)</source>
        <translation>不是有效的 JSON 文本（第 %1 字节处）</translation>
    </message>
    <message>
        <source>no version of the list</source>
        <translation>没有清单的版本号</translation>
    </message>
    <message>
        <source>version %1 of the list is not one this program reads</source>
        <translation>清单版本 %1 不是本程序能读的版本</translation>
    </message>
    <message>
        <source>entry %1 is malformed</source>
        <translation>第 %1 条商品格式不对</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>cannot be opened (%1)</source>
        <translation>无法打开（%1）</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>无法读取（%1）</translation>
    </message>
    <message>
        <source>not a list</source>
        <translation>不是购物清单</translation>
    </message>
    <message>
        <source>too many entries (at most %1)</source>
        <translation>条目太多（最多 %1 条）</translation>
    </message>
</context>
</TS>
