// The application's fixed configuration, built once at start.
#pragma once

#include <QSize>
#include <QString>

namespace vl {

struct AppConfig {
    QString productName;
    QString version;
    QString identifier;
    QString windowLabel;
    QString windowTitle;
    QSize initialSize;
    QSize minimumSize;
    QString iconPath;
    QString iconPath2x;
    bool isValid() const;
};

AppConfig buildAppConfig();

} // namespace vl
