// MenuHint: the hints of the menu items that carry one (shown as the item's tool tip), in
// English, Russian or Ukrainian; "" for an item without a hint. Keys are the items'
// interface text keys.
#pragma once

#include <QString>

QString MenuHint(int key, int lang_id);
