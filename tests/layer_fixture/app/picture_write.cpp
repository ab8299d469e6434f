// The top layer writing a picture with the PNG library itself: the layer check must
// refuse it, as only the session's room and the tools' PNG reading may use it.
void writePicture() { png_write_row(nullptr, nullptr); }
