#pragma once

// True when width x height pixels of bytes_per_pixel bytes make an image the filters can
// address: both sides at least 1 and the byte count within int range. Otherwise logs an ERROR
// line naming the filter and returns false.
bool AcceptFilterSize(const char* filter, int width, int height, int bytes_per_pixel);
