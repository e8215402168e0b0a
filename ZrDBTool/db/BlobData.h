#pragma once
// An array of count byte buffers allocated with the C allocator; the
// destructor frees every buffer and the array.
class BlobData {
public:
    explicit BlobData(int count);
    ~BlobData();
    // Shares the array: afterwards only one of the two may be destroyed.
    BlobData& operator=(const BlobData& other);
    BlobData(const BlobData&) = delete;

    char** data = nullptr;
    int count = 0;
};
