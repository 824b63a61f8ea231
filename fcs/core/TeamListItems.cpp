/*
 * Turns a list item's data into the discovery index it lets the operator choose, or -1.
 */
#include "fcs/core/TeamListItems.h"

namespace TeamList {

int ChoosableIndex(int data, int entryCount)
{
    if (data < 0 || (data & (kOfflineBit | kDisabledBit)) != 0)
        return -1;
    return data < entryCount ? data : -1;
}
}
