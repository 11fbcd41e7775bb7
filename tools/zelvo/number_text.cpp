// number_text
