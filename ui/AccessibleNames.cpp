#include "ui/AccessibleNames.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

QWidget *control(QWidget *window, const char *name)
{
    return window->findChild<QWidget *>(QString::fromUtf8(name));
}

void name(QWidget *window, const char *objectName, const char *spoken)
{
    if (QWidget *widget = control(window, objectName))
        widget->setAccessibleName(QString::fromUtf8(spoken));
}

void describe(QWidget *window, const char *objectName, const char *spoken)
{
    if (QWidget *widget = control(window, objectName))
        widget->setAccessibleDescription(QString::fromUtf8(spoken));
}

// The label's caption without the blanks that space it out and the colon: "秒 杀 价：" is read
// as 秒杀价.
void nameByLabel(QWidget *window, const char *label, const char *edit)
{
    auto *caption = qobject_cast<QLabel *>(control(window, label));
    QWidget *box = control(window, edit);
    if (!caption || !box)
        return;
    caption->setBuddy(box);
    box->setAccessibleName(caption->text().remove(QLatin1Char(' ')).remove(QChar(0xFF1A)));
}

} // namespace

void nameControlsForScreenReaders(QWidget *window)
{
    nameByLabel(window, "标签1", "编辑框秒杀价");
    nameByLabel(window, "标签4", "编辑框原价");
    nameByLabel(window, "标签2", "编辑框总库存");
    nameByLabel(window, "标签3", "编辑框秒杀时间");
    nameByLabel(window, "标签5", "编辑框秒杀地址");
    name(window, "图片框1", "商品图片");
    name(window, "图片框二维码", "手机秒杀二维码");
    name(window, "高级表格1", "秒杀商品");
    // A combo box is read on Linux by its chosen item; what it filters by goes beside it.
    name(window, "组合框来源", "来源");
    describe(window, "组合框来源", "来源");
    name(window, "组合框价格", "价格");
    describe(window, "组合框价格", "价格");
    name(window, "进度条1", "载入进度");
    name(window, "分组框1", "商品详情");
    name(window, "按钮Link", "作者主页");
    name(window, "状态条1", "状态条");
    // Labels whose text changes keep it as their name; what they are goes into the description.
    describe(window, "标签秒杀统计", "秒杀统计");
    describe(window, "状态条1窗格0", "系统时间");
    describe(window, "状态条1窗格1", "版本");
    describe(window, "状态条1窗格2", "作者");
}
