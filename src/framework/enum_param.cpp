// enum_param
