// param_text
