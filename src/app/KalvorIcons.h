#pragma once

#include <QIcon>
#include <QString>

// The program's icons, drawn in code so that every one is our own and sharp
// at any size. Names: home, collection, statistics, help, support, about,
// homepage, contact, exit, settings, country, keywords, status, quantities,
// people, defaults, database, backup, restore, open, create, add-web, add,
// edit, delete, print, report, filter, clear-filter, sort, view-detail,
// view-image, card-detail, card-image, picture-size, export, colnect,
// search, chart-bar, chart-column, chart-line, chart-pie, customize, modules.
QIcon KalvorIcon(const QString &name);
