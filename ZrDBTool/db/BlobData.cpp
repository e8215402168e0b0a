/*
 * Allocates, frees and shares an array of C-allocated buffers; its entries start null, so entries
 * never filled are freed like filled ones.
 */
#include "ZrDBTool/db/BlobData.h"

#include <cstdlib>

BlobData::BlobData(int n) : count(n)
{
    if (n > 0)
        data = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    // Without an array, because n was not positive or calloc failed, count must promise no
    // entries.
    if (!data)
        count = 0;
}

BlobData::~BlobData()
{
    if (!data)
        return;
    for (int i = 0; i < count; ++i) {
        std::free(data[i]);
        data[i] = nullptr;
    }
    std::free(data);
    data = nullptr;
}

BlobData& BlobData::operator=(const BlobData& other)
{
    if (data == other.data)
        return *this;
    // The buffers held so far would be lost otherwise.
    this->~BlobData();
    data = other.data;
    count = other.count;
    return *this;
}
