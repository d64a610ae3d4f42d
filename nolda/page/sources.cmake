# Services over one page: node ids, dynamic content, frames and frame links, page styles,
# page copies, artboards and design spaces.
nolda_sources(
  SOURCES artboard.cpp design_space.cpp frame.cpp frame_links.cpp html_safety.cpp id_source.cpp
           node_id.cpp page_copy.cpp page_style.cpp references.cpp
  TESTS artboard_test.cpp design_space_test.cpp frame_links_test.cpp frame_test.cpp
         html_safety_test.cpp id_source_test.cpp node_id_test.cpp page_copy_test.cpp
         page_style_test.cpp references_test.cpp)
