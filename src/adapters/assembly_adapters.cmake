# The page assembly's adapters: picture sizes from QImageReader, the import file check on QXmlStreamReader.
target_sources(quillforge_adapters PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/qt/qt_picture_size.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/qt_xml_check.cpp
)
# QImageReader lives in Qt Gui; it reads picture headers without a window or an application object.
target_link_libraries(quillforge_adapters PUBLIC Qt6::Gui)
