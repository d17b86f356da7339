"""Checks the manual pages against the programs' help, and the Chinese pages against the English.

Every option and exit status that `--help` names must be in both pages of its program, the
English and the Chinese; and the facts of the two pages (the synopsis, and the items of the
options, keys, exit statuses, environment and files) must be the same, so that a change to one
language that misses the other fails here. Each page must also format without a warning.
Usage: manpage_test.py <tessarine> <tessarine-collect> <folder of the configured pages>
Exit 0 passed, 1 failed.
"""
import os
import re
import shutil
import subprocess
import sys

# The sections that hold the facts, by their titles in each language.
FACT_SECTIONS = {"SYNOPSIS": "概述", "OPTIONS": "选项", "KEYS": "按键", "EXIT STATUS": "退出状态",
                 "ENVIRONMENT": "环境变量", "FILES": "文件"}
OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z-]*|-[a-zA-Z])(?![\w-])")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def help_of(program):
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "DISPLAY", "WAYLAND_DISPLAY")}
    environment["LANG"] = "C.UTF-8"
    run = subprocess.run([program, "--help"], capture_output=True, text=True, env=environment)
    if run.returncode != 0:
        fail("%s --help ended with %d" % (program, run.returncode))
    options = set(OPTION.findall(run.stdout))
    statuses = set()
    if "Exit status:" in run.stdout:
        for line in run.stdout.split("Exit status:", 1)[1].splitlines():
            found = re.match(r"\s*(\d+)\s", line)
            if found:
                statuses.add(found.group(1))
    return options, statuses


def sections(page):
    """The page's lines by section title."""
    result, title = {}, None
    for line in page.splitlines():
        if line.startswith(".SH "):
            title = line[4:].strip().strip('"')
            result[title] = []
        elif title:
            result[title].append(line)
    return result


def facts(lines, title):
    """The synopsis whole; of the other sections the tag of each item (the line after .TP)."""
    if title == "SYNOPSIS":
        return lines
    return [lines[i + 1] for i, line in enumerate(lines[:-1]) if line == ".TP"]


def plain(page):
    """The page's words without roff's escapes."""
    text = page.replace("\\-", "-").replace("\\:", "")
    return re.sub(r"\\f[BIRP]", "", text)


def check_formats(path):
    if not shutil.which("man"):
        return
    run = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path],
                         capture_output=True, text=True,
                         env={"PATH": os.environ["PATH"], "LC_ALL": "C.UTF-8", "MANWIDTH": "80"})
    if run.returncode != 0 or run.stderr.strip():
        fail("%s does not format cleanly:\n%s" % (path, run.stderr))


def main():
    programs, folder = sys.argv[1:3], sys.argv[3]
    for program in programs:
        name = os.path.basename(program)
        options, statuses = help_of(program)
        if "--help" not in options:
            fail("no options found in the help of " + name)
        pages = {}
        for language, path in (("en", os.path.join(folder, name + ".1")),
                               ("zh_CN", os.path.join(folder, "zh_CN", name + ".1"))):
            with open(path, encoding="utf-8") as page:
                pages[language] = page.read()
            check_formats(path)
            text = plain(pages[language])
            missing = sorted(option for option in options
                             if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text))
            if missing:
                fail("the %s page of %s lacks the options %s" % (language, name, missing))
            listed = set(re.findall(r"^\.TP\n\.B (\d+)$", pages[language], re.MULTILINE))
            if not statuses <= listed:
                fail("the %s page of %s lacks the exit statuses %s" % (language, name, sorted(statuses - listed)))
        english, chinese = sections(pages["en"]), sections(pages["zh_CN"])
        for title, translated in FACT_SECTIONS.items():
            if (title in english) != (translated in chinese):
                fail("the section %s of %s is in one language only" % (title, name))
            if title in english and facts(english[title], title) != facts(chinese[translated], title):
                fail("the section %s of %s differs between the languages:\n  %s\n  %s" % (
                    title, name, facts(english[title], title), facts(chinese[translated], title)))
        print("PASS: %s: %d options and %d exit statuses of the help in both pages, the same facts in both"
              % (name, len(options), len(statuses)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
