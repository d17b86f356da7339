#pragma once

// The columns of the item table by what they hold, as indexes into a row's cells.
namespace Column {
enum : int {
    StartTime = 0,  // 时间, shown as the grid's row header
    Name = 1,       // 名称
    Price = 2,      // 价格
    Source = 3,     // 来源
    MobileFlag = 4, // 手机秒杀: 是 or empty
    Stock = 5,      // 总库存
    Hint = 6,       // 提示
    ItemUrl = 7,    // 地址, what a row's offer is known by
    PictureUrl = 8, // 图片
    MoreInfo = 9,
    RegularPrice = 10, // 原价
    QrcodeUrl = 11,
};
} // namespace Column
